# The web page's clock, natively.
test_program(web_clock_tests web/clock_test.cpp)

# The web page in Chromium (built with emscripten by the test itself). The WebAssembly build has
# nothing for the sanitizers to look at, so only the normal build runs it.
if(DEMO_SANITIZE)
  return()
endif()
add_test(NAME web_page
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/web/web_test.sh $<TARGET_FILE:demo-capture>
          ${CMAKE_BINARY_DIR}/web-test)
set_tests_properties(web_page PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
# The page offers this build's DEMO.COM for download, or none when the build has none.
if(TARGET demo_com)
  set_tests_properties(web_page PROPERTIES
    ENVIRONMENT "DEMO_COM=$<TARGET_PROPERTY:demo_com,DEMO_COM_FILE>")
else()
  set_tests_properties(web_page PROPERTIES ENVIRONMENT "DEMO_COM=${CMAKE_BINARY_DIR}/no-DEMO.COM")
endif()
