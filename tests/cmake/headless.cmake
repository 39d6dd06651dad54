# The headless host: the key script, what a run returns.
test_program(headless_tests headless/headless_test.cpp LIBRARIES host_headless)
