# The window program under a virtual X server.
if(NOT TARGET window_program)
  message(STATUS "window tests skipped: the window program is not built (no SDL2)")
  add_test(NAME window_tests COMMAND ${PROJECT_SOURCE_DIR}/scripts/skip.sh
           "the window program is not built (no SDL2)")
  set_tests_properties(window_tests PROPERTIES SKIP_RETURN_CODE 77)
  return()
endif()

set(window_dir ${CMAKE_CURRENT_SOURCE_DIR}/window)

# The window's own arithmetic, and the host running the demo on SDL's dummy video driver. A host
# case that takes more than a minute has hung; the saving case makes and removes a hundred
# thousand files, which a loaded machine under the sanitizers can take half a minute for, so the
# bound is two.
test_program(window_unit_tests window/window_unit_test.cpp window/window_host_test.cpp
  LIBRARIES host_window host_headless demo_core TIMEOUT 120)

add_executable(window-frame-match ${window_dir}/frame_match.cpp)
target_link_libraries(window-frame-match PRIVATE host_headless media_png media_gif media_hash)
target_include_directories(window-frame-match PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# What the host keys saved, against the headless frames.
add_executable(window-saved-match ${window_dir}/saved_match.cpp)
target_link_libraries(window-saved-match PRIVATE
  host_headless media_png media_hash media_video PkgConfig::LIBAV)
target_include_directories(window-saved-match PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# X clients of the tests' own: a window manager's close request, and waits on the X server's
# events. Without Xlib (or XDamage) the cases that need them skip.
find_package(X11 QUIET)
if(X11_FOUND)
  add_executable(window-close ${window_dir}/close_window.cpp)
  target_link_libraries(window-close PRIVATE X11::X11)
  # The window program's X error policy (display.cpp), on its own.
  add_executable(window-x-errors ${window_dir}/x_errors.cpp)
  target_link_libraries(window-x-errors PRIVATE host_window X11::X11)
  target_include_directories(window-x-errors PRIVATE ${PROJECT_SOURCE_DIR})
  if(X11_Xdamage_FOUND)
    add_executable(window-wait ${window_dir}/wait_window.cpp)
    target_link_libraries(window-wait PRIVATE X11::X11 X11::Xdamage)
  endif()
endif()

# End to end under Xvfb; a case skips (exit 77) when Xvfb, xdotool, xwd or a tool above is
# missing. The cases with a window run once for each way of presenting.
set(window_cases "no_display" "choice" "descriptors" "recorder_killed" "recorder_ended_at_stop"
                 "recording_hangup" "recording_server_killed" "recording_window_killed" "x_errors")
foreach(way gpu cpu)
  foreach(window_case picture picture16 fullscreen fullscreen_nowm fullscreen_gonewm keys
                      host_keys close sigterm sigint sigquit sighup server_killed frame_numbers)
    list(APPEND window_cases "${window_case}:${way}")
  endforeach()
endforeach()
foreach(entry ${window_cases})
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 window_case)
  set(name window_${window_case})
  set(environment "DEMO_PRESENT=auto" "DEMO_WINDOW_TITLE=${window_title}")
  list(LENGTH parts n)
  if(n GREATER 1)
    list(GET parts 1 way)
    set(name window_${window_case}_${way})
    set(environment "DEMO_PRESENT=${way}" "DEMO_WINDOW_TITLE=${window_title}")
  endif()
  if(DEMO_SANITIZE)
    # At exit SDL's D-Bus connection and Mesa's driver, unloaded by then so that their stacks
    # cannot be told apart, leave a few small blocks; memory errors and undefined behaviour are
    # still fatal.
    list(APPEND environment "ASAN_OPTIONS=detect_leaks=0")
  endif()
  add_test(NAME ${name}
    COMMAND ${window_dir}/window_test.sh ${window_case}
            $<TARGET_FILE:window_program> $<TARGET_FILE_DIR:window-frame-match>)
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
                       ENVIRONMENT "${environment}")
endforeach()
add_test(NAME window_arguments
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/window_args.sh $<TARGET_FILE:window_program> ${PROJECT_VERSION})
# The recorder that Ctrl+F6 starts, fed whole, cut and damaged streams.
add_test(NAME window_recorder_stream
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/record_stream.sh $<TARGET_FILE:window_recorder>)
