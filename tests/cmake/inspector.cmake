# The web page's inspector core, natively on the software PC with the demo running.
add_executable(inspector_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/inspector/inspector_test.cpp
  ${PROJECT_SOURCE_DIR}/host/web/inspector.cpp)
target_include_directories(inspector_tests PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(inspector_tests PRIVATE demo_core machine_model GTest::gtest GTest::gtest_main)
gtest_discover_tests(inspector_tests DISCOVERY_TIMEOUT 60)
