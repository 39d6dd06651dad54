# What the hosts share: the BIOS codes of key presses.
test_program(host_tests host/bios_keys_test.cpp ${PROJECT_SOURCE_DIR}/host/bios_keys.cpp
  LIBRARIES machine_model)
