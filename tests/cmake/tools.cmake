# What demo-capture wrote, read back (PNG through media, GIF through giflib, video through
# FFmpeg's libraries; the suites run the built tool).
find_package(GIF REQUIRED)
find_package(PNG REQUIRED)
test_program(tools_tests
  tools/capture_png_test.cpp
  tools/capture_gif_test.cpp
  tools/capture_video_test.cpp
  LIBRARIES host_headless media_png media_gif media_hash GIF::GIF PNG::PNG PkgConfig::LIBAV)
add_dependencies(tools_tests demo-capture)
target_compile_definitions(tools_tests PRIVATE DEMO_CAPTURE="$<TARGET_FILE:demo-capture>")

# A long headless run: every frame of 100,000 equal to the frame one cycle before it, memory flat.
add_test(NAME headless_100k_frames COMMAND demo-soak --frames 100000)
