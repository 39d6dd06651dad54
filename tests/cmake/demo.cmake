# The whole demo on the headless host, and the frame goldens of one cycle.
test_program(demo_tests demo/demo_test.cpp demo/golden_test.cpp
  LIBRARIES host_headless media_png media_gif media_hash)

# The driver with a recording frame pipeline in place of the real one.
test_program(driver_tests demo/driver_test.cpp LIBRARIES demo_driver machine_model)
