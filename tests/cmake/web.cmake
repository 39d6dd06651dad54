# The web page's clock, natively.
test_program(web_clock_tests web/clock_test.cpp)

# The web page in Chromium (built with emscripten by the test itself). The WebAssembly build has
# nothing for the sanitizers to look at, so only the normal build runs it.
if(DEMO_SANITIZE)
  return()
endif()
# One entry a case (web_NAME), all on one page built once by the fixture web_site, which also
# makes the capture tool's frames they compare with. The names are the keys of the cases' tables
# (`  NAME: ['what it checks', async () => {`); web_site fails when they and web_test.mjs differ.
set(web_dir ${CMAKE_CURRENT_SOURCE_DIR}/web)
set(web_work ${CMAKE_BINARY_DIR}/web-test)
set(web_cases)
foreach(file web_test.mjs page_cases.mjs inspector_cases.mjs)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${web_dir}/${file})
  file(READ ${web_dir}/${file} text)
  # (A bracket would keep CMake's lists from splitting.)
  string(REPLACE "[" "<" text "${text}")
  string(REGEX MATCHALL "\n +[a-z][a-z0-9_]*: <['\"]" keys "${text}")
  foreach(key ${keys})
    string(REGEX REPLACE "^\n +([a-z][a-z0-9_]*): .*" "\\1" name "${key}")
    list(APPEND web_cases ${name})
  endforeach()
endforeach()
# The page offers this build's DEMO.COM for download, or none when the build has none.
if(TARGET demo_com)
  set(web_environment "DEMO_COM=$<TARGET_PROPERTY:demo_com,DEMO_COM_FILE>")
else()
  set(web_environment "DEMO_COM=${CMAKE_BINARY_DIR}/no-DEMO.COM")
endif()
add_test(NAME web_site
  COMMAND ${web_dir}/web_test.sh setup $<TARGET_FILE:demo-capture> ${web_work} ${web_cases})
set_tests_properties(web_site PROPERTIES FIXTURES_SETUP web SKIP_RETURN_CODE 77 TIMEOUT 600
                     ENVIRONMENT "${web_environment}")
# Then none of the cases' browsers is left, nor their folders.
add_test(NAME web_left_behind COMMAND ${web_dir}/web_test.sh cleanup ${web_work})
set_tests_properties(web_left_behind PROPERTIES FIXTURES_CLEANUP web)
foreach(name ${web_cases})
  add_test(NAME web_${name}
    COMMAND ${web_dir}/web_test.sh case ${name} $<TARGET_FILE:demo-capture> ${web_work})
  # A case bounds itself at 240 s, and each of its waits at 120 s.
  set_tests_properties(web_${name} PROPERTIES FIXTURES_REQUIRED web SKIP_RETURN_CODE 77
                       TIMEOUT 300)
endforeach()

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

# The web page in Firefox ESR, a second engine: each case of web/firefox_cases.mjs a test of its
# own, on the page that web_firefox_site builds once (without DEMO.COM, which no case needs).
add_test(NAME web_firefox_site
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/web/firefox_test.sh build ${CMAKE_BINARY_DIR}/web-firefox)
set_tests_properties(web_firefox_site PROPERTIES FIXTURES_SETUP web_firefox_site
  SKIP_RETURN_CODE 77 TIMEOUT 600 ENVIRONMENT "DEMO_COM=${CMAKE_BINARY_DIR}/no-DEMO.COM")
set(firefox_cases_file ${CMAKE_CURRENT_SOURCE_DIR}/web/firefox_cases.mjs)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${firefox_cases_file})
file(STRINGS ${firefox_cases_file} firefox_cases REGEX "^    async [a-z_]+\\(\\) {$")
foreach(line IN LISTS firefox_cases)
  string(REGEX REPLACE "^    async ([a-z_]+).*" "\\1" name "${line}")
  add_test(NAME web_firefox_${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/web/firefox_test.sh case $<TARGET_FILE:demo-capture>
            ${CMAKE_BINARY_DIR}/web-firefox ${name})
  set_tests_properties(web_firefox_${name} PROPERTIES FIXTURES_REQUIRED web_firefox_site
    SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()
