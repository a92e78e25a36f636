# Installs the build into a prefix of its own, builds examples/consumer and
# tests/adoption/consumer against that prefix alone, and checks their reports,
# listings and the CTest tests their builds discovered.
cmake_minimum_required(VERSION 3.25)

set(prefix "${WORK_DIR}/prefix")
set(consumer "${WORK_DIR}/consumer")
file(REMOVE_RECURSE "${WORK_DIR}")
include(${CMAKE_CURRENT_LIST_DIR}/adoption_steps.cmake)

step("installing" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(installed include/verdict/main.hpp include/verdict/test.hpp
        */libverdict_runner.a */libverdict_pure.a */cmake/verdict/verdictConfig.cmake
        */cmake/verdict/VerdictDiscoverTests.cmake)
    file(GLOB found "${prefix}/${installed}")
    if(NOT found)
        message(FATAL_ERROR "not installed: ${installed}")
    endif()
endforeach()

# Configures and builds SOURCE in BINARY against the installed prefix alone.
function(build_against_package source binary)
    step("configuring ${source}" "${CMAKE_COMMAND}" -S "${source}" -B "${binary}"
        -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
        "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}"
        "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}")
    step("building ${source}" "${CMAKE_COMMAND}" --build "${binary}")

    # The package alone: no path into this project's runner sources or build.
    file(STRINGS "${binary}/CMakeCache.txt" package_dir REGEX "^verdict_DIR:")
    if(NOT package_dir MATCHES "=${prefix}/")
        message(FATAL_ERROR "verdict was found elsewhere: ${package_dir}")
    endif()
    file(GLOB_RECURSE build_files "${binary}/build.ninja" "${binary}/*/flags.make" "${binary}/*/link.txt")
    foreach(build_file IN LISTS build_files)
        file(READ "${build_file}" content)
        foreach(forbidden "${SOURCE_DIR}/runner" "${BUILD_DIR}/runner")
            string(FIND "${content}" "${forbidden}" at)
            if(NOT at EQUAL -1)
                message(FATAL_ERROR "${build_file} refers to ${forbidden}")
            endif()
        endforeach()
    endforeach()
endfunction()

build_against_package("${SOURCE_DIR}/examples/consumer" "${consumer}")

# Discovery through the installed package: one CTest test per test, the
# ignored one disabled.
step("running the consumer's ctest" ${clean_env} "${CMAKE_CTEST_COMMAND}" --test-dir "${consumer}")
expect_lines("ctest in the consumer" "${step_out}"
    "consumer_tests\\.asks_the_carrier \\.+\\**Not Run \\(Disabled\\)"
    "consumer_tests\\.parses_a_parcel_count \\.+ +Passed"
    "100% tests passed, 0 tests failed out of 5")

# The same three test files, one of them from a static library, with
# discovery calls that use every option; the tests of all three files are
# listed and run in byte order of name.
set(adoption "${WORK_DIR}/adoption")
build_against_package("${CMAKE_CURRENT_LIST_DIR}/consumer" "${adoption}")
set(names asks_the_carrier label_fits_a_line parses_a_parcel_count prints_a_label quotes_a_price
    rejects_a_blank_count)

step("running the adoption tests" ${clean_env} "${adoption}/consumer_tests" --test-threads 1)
string(REGEX REPLACE "finished in [0-9]+\\.[0-9]+s" "finished in <time>s" report "${step_out}")
expect_equal("the adoption report" "${report}" "
running 6 tests
test asks_the_carrier ... ignored, needs the carrier's sandbox
test label_fits_a_line - should panic ... ok
test parses_a_parcel_count ... ok
test prints_a_label ... ok
test quotes_a_price ... ok
test rejects_a_blank_count - should panic ... ok

test result: ok. 5 passed; 0 failed; 1 ignored; 0 measured; 0 filtered out; finished in <time>s

")
step("listing the adoption tests" ${clean_env} "${adoption}/consumer_tests" --list)
list(JOIN names ": test\n" listing)
expect_equal("the adoption listing" "${step_out}" "${listing}: test\n\n6 tests, 0 benchmarks\n")

# The CTest names, in the order ctest holds them.
function(ctest_names out)
    step("listing CTest tests" ${clean_env} "${CMAKE_CTEST_COMMAND}" --test-dir "${adoption}" -N ${ARGN})
    string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" found "${step_out}")
    list(TRANSFORM found REPLACE "^Test +#[0-9]+: | \\(Disabled\\)$" "")
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# POST_BUILD wrote its tests at the link; the CMAKE_VERDICT_DISCOVER_TESTS_DISCOVERY_MODE
# default (PRE_TEST) waits for ctest.
if(EXISTS "${adoption}/consumer_tests_verdict0_tests.cmake"
   OR NOT EXISTS "${adoption}/consumer_tests_verdict1_tests.cmake")
    message(FATAL_ERROR "discovery modes: expected the second call's tests alone after the build")
endif()
ctest_names(all)
# TEST_PREFIX "" and the defaults; then TEST_PREFIX, TEST_SUFFIX and TEST_FILTER.
expect_equal("the CTest names" "${all}"
    "${names};count.parses_a_parcel_count/again;count.rejects_a_blank_count/again")
if(NOT EXISTS "${adoption}/consumer_tests_verdict0_tests.cmake")
    message(FATAL_ERROR "discovery modes: ctest did not write the PRE_TEST call's tests")
endif()
# TEST_LIST: the file read after the tests labels the second call's tests.
ctest_names(counted -L "^count$")
expect_equal("the tests of TEST_LIST" "${counted}"
    "count.parses_a_parcel_count/again;count.rejects_a_blank_count/again")

step("running the adoption ctest" ${clean_env} "${CMAKE_CTEST_COMMAND}" --test-dir "${adoption}" -j2)
expect_lines("the adoption ctest" "${step_out}"
    "asks_the_carrier \\.+\\**Not Run \\(Disabled\\)"
    "count\\.rejects_a_blank_count/again \\.+ +Passed"
    "100% tests passed, 0 tests failed out of 7")

# XML_OUTPUT_DIR: one JUnit document per test that ran, naming that test.
file(GLOB documents RELATIVE "${adoption}/junit" "${adoption}/junit/*")
list(SORT documents)
expect_equal("the JUnit documents" "${documents}"
    "label_fits_a_line.xml;parses_a_parcel_count.xml;prints_a_label.xml;quotes_a_price.xml;rejects_a_blank_count.xml")
foreach(document IN LISTS documents)
    string(REPLACE ".xml" "" name "${document}")
    file(READ "${adoption}/junit/${document}" xml)
    expect_lines("${document}" "${xml}" "<testcase classname=\"tests\" name=\"${name}\"")
endforeach()

# CROSSCOMPILING_EMULATOR ran the listings, with the filters, and the tests.
file(READ "${adoption}/emulator.log" emulated)
expect_lines("the emulator's log" "${emulated}"
    "consumer_tests --list --format terse parcel blank\n"
    "consumer_tests --list --format terse --ignored\n"
    "consumer_tests --exact quotes_a_price --test-threads 1\n")

# Two files that declare one name: the message names both, status 101.
execute_process(COMMAND ${clean_env} "${adoption}/duplicate_names"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
expect_equal("the status of duplicate_names" "${status}" "101")
expect_equal("the output of duplicate_names" "${out}" "")
expect_lines("the message of duplicate_names" "${err}"
    "^error: the test name `parses_a_parcel_count` is used twice: at [^ ]*examples/consumer/parcels_tests\\.cpp:20:14 and at [^ ]*adoption/consumer/duplicate_name\\.cpp:5:14\n$")
