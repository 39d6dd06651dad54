add_test(NAME capture_arguments
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/capture_args.sh $<TARGET_FILE:demo-capture>)

# The gtest suites that read back what demo-capture wrote run the built tool.
add_dependencies(demo_tests demo-capture)
target_compile_definitions(demo_tests PRIVATE DEMO_CAPTURE="$<TARGET_FILE:demo-capture>")
