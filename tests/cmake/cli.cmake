add_test(NAME capture_arguments
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/capture_args.sh $<TARGET_FILE:demo-capture> ${PROJECT_VERSION})

add_test(NAME capture_outputs
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/capture_outputs.sh $<TARGET_FILE:demo-capture>)
add_test(NAME soak_arguments
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/soak_args.sh $<TARGET_FILE:demo-soak> ${PROJECT_VERSION})

# Every program with closed or full standard descriptors (the window program's run with a
# display is among the window cases).
add_test(NAME standard_descriptors
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/descriptors.sh $<TARGET_FILE:demo-capture>
          $<TARGET_FILE:demo-soak> $<$<TARGET_EXISTS:window_program>:$<TARGET_FILE:window_program>>)

# Each manual against its program's --help (the window program's names its keys too).
foreach(tool demo-capture demo-soak)
  add_test(NAME ${tool}_manual
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/man_page.sh $<TARGET_FILE:${tool}> ${demo_man_dir}/${tool}.1)
  set_tests_properties(${tool}_manual PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
if(TARGET ${window_program})
  add_test(NAME window_manual
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/man_page.sh $<TARGET_FILE:${window_program}>
            ${demo_man_dir}/${window_program}.6 F11 Alt+Enter Ctrl+F5 Alt+Pause Ctrl+F6 Ctrl+Alt+F5)
  set_tests_properties(window_manual PROPERTIES SKIP_RETURN_CODE 77)
endif()

# What `cmake --install` makes of this build.
add_test(NAME install_tree
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/install.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
          $<TARGET_EXISTS:${window_program}> $<TARGET_EXISTS:demo_com>)

# The progress line as its callers see it, on a terminal and off one.
test_program(cli_tests cli/progress_test.cpp LIBRARIES cli)
