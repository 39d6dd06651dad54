# The pictures and their files as their callers see them, and the palette's widening and packing.
test_program(media_tests media/frame_files_test.cpp media/rgba_test.cpp
  LIBRARIES media_png media_gif media_hash GIF::GIF PNG::PNG)
# A write past a std::array of the pictures' code stops the test, in every build, not only where
# AddressSanitizer watches.
target_compile_definitions(media_tests PRIVATE _GLIBCXX_ASSERTIONS)
