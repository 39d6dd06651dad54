add_test(NAME capture_arguments
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/capture_args.sh $<TARGET_FILE:demo-capture>)

add_test(NAME capture_outputs
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/capture_outputs.sh $<TARGET_FILE:demo-capture>)
add_test(NAME soak_arguments
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/soak_args.sh $<TARGET_FILE:demo-soak>)
