# Read by ctest after the tests files: labels the tests of the "count." call.
set_tests_properties(${count_tests} PROPERTIES LABELS count)
