# A long headless run: every frame of 100,000 equal to the frame one cycle before it, memory flat.
add_test(NAME headless_100k_frames COMMAND demo-soak --frames 100000)
