# What the hosts share: the BIOS codes of key presses.
test_program(host_tests host/bios_keys_test.cpp LIBRARIES host_keys)
