# The frame pipeline with a recording fill_triangle, and the triangle rasterizer with a recording
# fill_span: each links only the demo sources it tests, plus the seam in the test itself.
add_executable(pipeline_seam_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/raster/pipeline_seam_test.cpp
  ${PROJECT_SOURCE_DIR}/geom/pipeline.cpp
  ${PROJECT_SOURCE_DIR}/geom/solid.cpp
  ${PROJECT_SOURCE_DIR}/geom/trig.cpp)
target_include_directories(pipeline_seam_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(pipeline_seam_tests PRIVATE GTest::gtest GTest::gtest_main)
gtest_discover_tests(pipeline_seam_tests DISCOVERY_TIMEOUT 60)

add_executable(triangle_seam_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/raster/triangle_seam_test.cpp
  ${PROJECT_SOURCE_DIR}/raster/triangle.cpp)
target_include_directories(triangle_seam_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(triangle_seam_tests PRIVATE GTest::gtest GTest::gtest_main)
gtest_discover_tests(triangle_seam_tests DISCOVERY_TIMEOUT 60)
