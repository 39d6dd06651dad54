# What the hosts share: the palette's widening and packing.
test_program(host_tests host/rgba_test.cpp LIBRARIES machine_model)
