# What the hosts share: the palette's widening and packing, the BIOS codes of key presses.
test_program(host_tests host/rgba_test.cpp host/bios_keys_test.cpp
  ${PROJECT_SOURCE_DIR}/host/bios_keys.cpp LIBRARIES machine_model)
