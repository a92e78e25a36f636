# Installs the build into a prefix of its own, builds examples/consumer
# against that prefix alone, and checks the consumer's report, its listing
# and the CTest tests its build discovered.
cmake_minimum_required(VERSION 3.25)

set(prefix "${WORK_DIR}/prefix")
set(consumer "${WORK_DIR}/consumer")
file(REMOVE_RECURSE "${WORK_DIR}")

# Settings that would change a report or shard the run.
set(clean_env "${CMAKE_COMMAND}" -E env
    --unset=VERDICT_TEST_THREADS --unset=VERDICT_NOCAPTURE --unset=VERDICT_SHUFFLE
    --unset=VERDICT_SHUFFLE_SEED --unset=VERDICT_UNSTABLE --unset=VERDICT_BACKTRACE
    --unset=TEST_TOTAL_SHARDS --unset=TEST_SHARD_INDEX --unset=TEST_SHARD_STATUS_FILE
    --unset=XML_OUTPUT_FILE --unset=TEST_PREMATURE_EXIT_FILE)

# Runs ARGN; stops the test with its output unless it ends with status 0.
function(step what)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
    endif()
    set(step_out "${out}" PARENT_SCOPE)
endfunction()

function(expect_equal what actual expected)
    if(NOT actual STREQUAL expected)
        message(FATAL_ERROR "${what}: expected\n[${expected}]\nbut got\n[${actual}]")
    endif()
endfunction()

step("installing" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(installed include/verdict/main.hpp include/verdict/test.hpp
        */libverdict_runner.a */libverdict_pure.a */cmake/verdict/verdictConfig.cmake
        */cmake/verdict/VerdictDiscoverTests.cmake)
    file(GLOB found "${prefix}/${installed}")
    if(NOT found)
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()

step("configuring the consumer" "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples/consumer" -B "${consumer}"
    -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
    "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}"
    "-DCMAKE_PREFIX_PATH=${prefix}")
step("building the consumer" "${CMAKE_COMMAND}" --build "${consumer}")

# The package alone: no path into this project's runner sources or build.
file(STRINGS "${consumer}/CMakeCache.txt" package_dir REGEX "^verdict_DIR:")
if(NOT package_dir MATCHES "=${prefix}/")
    message(FATAL_ERROR "verdict was found elsewhere: ${package_dir}")
endif()
file(GLOB_RECURSE build_files "${consumer}/build.ninja" "${consumer}/*/flags.make" "${consumer}/*/link.txt")
foreach(build_file IN LISTS build_files)
    file(READ "${build_file}" content)
    foreach(forbidden "${SOURCE_DIR}/runner" "${BUILD_DIR}/runner")
        string(FIND "${content}" "${forbidden}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${build_file} refers to ${forbidden}")
        endif()
    endforeach()
endforeach()

step("running the consumer's tests" ${clean_env} "${consumer}/consumer_tests" --test-threads 1)
string(REGEX REPLACE "finished in [0-9]+\\.[0-9]+s" "finished in <time>s" report "${step_out}")
expect_equal("the consumer's report" "${report}" "
running 3 tests
test asks_the_carrier ... ignored, needs the carrier's sandbox
test parses_a_parcel_count ... ok
test rejects_a_blank_count - should panic ... ok

test result: ok. 2 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; finished in <time>s

")

step("listing the consumer's tests" ${clean_env} "${consumer}/consumer_tests" --list)
expect_equal("the consumer's listing" "${step_out}" "asks_the_carrier: test
parses_a_parcel_count: test
rejects_a_blank_count: test

3 tests, 0 benchmarks
")

# Discovery through the installed package: one CTest test per test, the
# ignored one disabled.
step("running the consumer's ctest" ${clean_env} "${CMAKE_CTEST_COMMAND}" --test-dir "${consumer}")
foreach(expected
        "consumer_tests\\.asks_the_carrier \\.+\\**Not Run \\(Disabled\\)"
        "consumer_tests\\.parses_a_parcel_count \\.+ +Passed"
        "consumer_tests\\.rejects_a_blank_count \\.+ +Passed"
        "100% tests passed, 0 tests failed out of 2")
    if(NOT step_out MATCHES "${expected}")
        message(FATAL_ERROR "ctest in the consumer: no line like ${expected} in\n${step_out}")
    endif()
endforeach()
