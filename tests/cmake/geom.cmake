# The tables, rotations, square root and solid, and the frame pipeline with a recording
# fill_triangle in place of the rasterizer: the geometry room, whose rasterizer and page the
# test defines itself, so that the linker takes neither room's objects.
test_program(geom_tests geom/geom_test.cpp geom/pipeline_seam_test.cpp LIBRARIES demo_geom)
