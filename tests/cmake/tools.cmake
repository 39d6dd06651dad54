# What demo-capture wrote, read back (PNG through frame_io, GIF through giflib, video through
# FFmpeg's libraries; the suites run the built tool), the frame files and the progress line as
# their callers see them.
find_package(GIF REQUIRED)
find_package(PNG REQUIRED)
test_program(tools_tests
  tools/capture_png_test.cpp
  tools/capture_gif_test.cpp
  tools/capture_video_test.cpp
  tools/frame_files_test.cpp
  tools/progress_test.cpp
  LIBRARIES host_headless frame_io tool_support GIF::GIF PNG::PNG PkgConfig::LIBAV)
add_dependencies(tools_tests demo-capture)
target_compile_definitions(tools_tests PRIVATE DEMO_CAPTURE="$<TARGET_FILE:demo-capture>")

# A long headless run: every frame of 100,000 equal to the frame one cycle before it, memory flat.
add_test(NAME headless_100k_frames COMMAND demo-soak --frames 100000)
