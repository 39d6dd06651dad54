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

# The page's server under thousands of generated hostile requests on 127.0.0.1 (node alone, no
# browser and no build of the page).
find_program(NODE_PROGRAM node)
if(NODE_PROGRAM)
  add_test(NAME web_server_fuzz
    COMMAND ${NODE_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/web/server_fuzz.mjs)
else()
  add_test(NAME web_server_fuzz
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/skip.sh "server fuzz: node not found")
endif()
set_tests_properties(web_server_fuzz PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
