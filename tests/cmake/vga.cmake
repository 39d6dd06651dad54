# The display code on the software PC.
test_program(vga_tests vga/vga_test.cpp LIBRARIES demo_core machine_model)
