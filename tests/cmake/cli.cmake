add_test(NAME capture_arguments
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/capture_args.sh $<TARGET_FILE:demo-capture> ${PROJECT_VERSION})

# The gtest suites that read back what demo-capture wrote run the built tool.
add_dependencies(demo_tests demo-capture)
target_compile_definitions(demo_tests PRIVATE DEMO_CAPTURE="$<TARGET_FILE:demo-capture>")
add_test(NAME capture_outputs
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/capture_outputs.sh $<TARGET_FILE:demo-capture>)
target_link_libraries(demo_tests PRIVATE PkgConfig::LIBAV)
add_test(NAME soak_arguments
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/soak_args.sh $<TARGET_FILE:demo-soak> ${PROJECT_VERSION})
find_package(GIF REQUIRED)
target_link_libraries(demo_tests PRIVATE GIF::GIF)

