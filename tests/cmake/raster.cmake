# Triangles and spans drawn on the software PC.
test_program(raster_tests raster/triangle_test.cpp raster/span_test.cpp
  LIBRARIES demo_core machine_model)

# The triangle rasterizer with a recording fill_span: the raster room, whose span filler the
# test's own fill_span stands in for (a library's object is linked only for a symbol still missing).
test_program(triangle_seam_tests raster/triangle_seam_test.cpp LIBRARIES demo_raster)
