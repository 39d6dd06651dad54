add_test(NAME capture_arguments
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/capture_args.sh $<TARGET_FILE:demo-capture>)
