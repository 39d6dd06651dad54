# The inspector's core, natively on the software PC with the demo running.
test_program(inspector_tests inspector/inspector_test.cpp inspector/solid_test.cpp
             LIBRARIES demo_core inspector_core)

# The table of what each pass costs DEMO.COM, against a fresh count of this build's DEMO.COM.
if(TARGET demo_com)
  set(inspector_com $<TARGET_PROPERTY:demo_com,DEMO_COM_FILE>)
else()
  set(inspector_com none)
endif()
add_test(NAME inspector_dos_passes
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/inspector/dos_passes.sh ${inspector_com}
          ${PROJECT_SOURCE_DIR}/bench/dos_count.py ${PROJECT_SOURCE_DIR}/inspector/dos_passes.tsv)
set_tests_properties(inspector_dos_passes PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
