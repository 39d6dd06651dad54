# Triangles and spans drawn on the software PC.
test_program(raster_tests raster/triangle_test.cpp raster/span_test.cpp
  LIBRARIES demo_core machine_model)

# The triangle rasterizer with a recording fill_span: its one source, plus the seam.
test_program(triangle_seam_tests raster/triangle_seam_test.cpp ${PROJECT_SOURCE_DIR}/raster/triangle.cpp)
