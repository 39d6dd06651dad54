# The software PC at register level.
test_program(model_tests model/model_test.cpp LIBRARIES machine_model)
