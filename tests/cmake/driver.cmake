# The driver with a recording frame pipeline in place of the real one.
add_executable(driver_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/driver/driver_test.cpp
  ${PROJECT_SOURCE_DIR}/demo/demo.cpp
  ${PROJECT_SOURCE_DIR}/vga/vga.cpp
  ${PROJECT_SOURCE_DIR}/vga/palette.cpp
  ${PROJECT_SOURCE_DIR}/geom/solid.cpp
  ${PROJECT_SOURCE_DIR}/geom/trig.cpp)
target_include_directories(driver_tests PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(driver_tests PRIVATE machine_model GTest::gtest GTest::gtest_main)
gtest_discover_tests(driver_tests DISCOVERY_TIMEOUT 60)
