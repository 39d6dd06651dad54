# DEMO.COM in DOSBox against the software PC. The frame checker is built whenever the headless
# host is; the test skips itself (printing why) when DEMO.COM, dosbox, Xvfb or xdotool is missing.
# It reads QEMU's RGB screendumps through libpng itself.
find_package(PNG REQUIRED)
add_executable(dos-frame-check ${CMAKE_CURRENT_SOURCE_DIR}/dos/frame_check.cpp)
target_include_directories(dos-frame-check PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(dos-frame-check PRIVATE host_headless media_png media_gif media_hash PNG::PNG)

if(TARGET demo_com)
  get_target_property(dos_com_file demo_com DEMO_COM_FILE)
else()
  set(dos_com_file none)
endif()
add_test(NAME dosbox_end_to_end
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/dos/dosbox_e2e.sh ${dos_com_file}
          $<TARGET_FILE:dos-frame-check> ${CMAKE_CURRENT_BINARY_DIR}/dosbox_end_to_end)
set_tests_properties(dosbox_end_to_end PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

# All frames of one cycle of DEMO.COM on an emulated 386, against the goldens.
add_test(NAME dos_emulated_frames
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/dos/emulated_frames.sh ${dos_com_file}
          ${PROJECT_SOURCE_DIR}/bench/dos_count.py ${CMAKE_CURRENT_SOURCE_DIR}/data/frames.sha256)
set_tests_properties(dos_emulated_frames PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# DEMO.COM booted on QEMU's PC (its VGA and SeaBIOS) from a floppy whose boot sector stands in
# for DOS. build/DEMO.IMG is that floppy, for running it by hand; the test makes its own from the
# DEMO.COM it is given, the same way.
if(TARGET demo_com)
  set(dos_floppy ${CMAKE_BINARY_DIR}/DEMO.IMG)
  add_custom_command(OUTPUT ${dos_floppy}
    COMMAND ${CMAKE_COMMAND} -E env CXX=${CMAKE_CXX_COMPILER}
            ${CMAKE_CURRENT_SOURCE_DIR}/dos/floppy.sh ${dos_com_file} ${dos_floppy}
    DEPENDS demo_com ${dos_com_file} ${CMAKE_CURRENT_SOURCE_DIR}/dos/floppy.sh
            ${CMAKE_CURRENT_SOURCE_DIR}/dos/qemu_boot.S
    COMMENT "Making DEMO.IMG, a floppy that boots DEMO.COM without DOS"
    VERBATIM)
  add_custom_target(demo_floppy ALL DEPENDS ${dos_floppy})
endif()
add_test(NAME qemu_end_to_end
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/dos/qemu_e2e.sh ${dos_com_file}
          $<TARGET_FILE:dos-frame-check> ${CMAKE_CURRENT_BINARY_DIR}/qemu_end_to_end)
set_tests_properties(qemu_end_to_end PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# DEMO.COM booted from the same floppy on Bochs's PC (its VGA, its BIOS and the LGPL VGA BIOS),
# with the machine of tests/dos/bochsrc.
add_test(NAME bochs_end_to_end
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/dos/bochs_e2e.sh ${dos_com_file}
          $<TARGET_FILE:dos-frame-check> ${CMAKE_CURRENT_BINARY_DIR}/bochs_end_to_end)
set_tests_properties(bochs_end_to_end PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
