# The tables, rotations, square root and solid, and the frame pipeline with a recording
# fill_triangle in place of the rasterizer: the geometry's sources only, plus that seam.
test_program(geom_tests
  geom/geom_test.cpp
  geom/pipeline_seam_test.cpp
  ${PROJECT_SOURCE_DIR}/geom/pipeline.cpp
  ${PROJECT_SOURCE_DIR}/geom/solid.cpp
  ${PROJECT_SOURCE_DIR}/geom/trig.cpp)
