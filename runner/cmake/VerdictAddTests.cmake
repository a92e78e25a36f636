# Lists the tests of a verdict executable and writes a CTest file that adds
# each one. Included by the file ctest reads (PRE_TEST), or run after a link as
#   cmake -D VERDICT_PARAMS=<params file> -D VERDICT_TESTS_FILE=<output> -P VerdictAddTests.cmake
# The params file is written by verdict_discover_tests().

# ctest reads its files under the oldest policies; these functions keep newer ones.
cmake_policy(VERSION 3.20...3.25)

include(${CMAKE_CURRENT_LIST_DIR}/VerdictQuote.cmake)

# The names in a terse listing ("NAME: test" or "NAME: benchmark" lines),
# as a list whose ";", "[" and "]" stand encoded (see _verdict_decode).
function(_verdict_list_names out)
    set(sharding_off --unset=TEST_TOTAL_SHARDS --unset=TEST_SHARD_INDEX --unset=TEST_SHARD_STATUS_FILE)
    execute_process(
        COMMAND "${VERDICT_CMAKE_COMMAND}" -E env ${sharding_off}
                ${VERDICT_EMULATOR} "${VERDICT_EXECUTABLE}" --list --format terse ${ARGN} ${VERDICT_TEST_FILTER}
        WORKING_DIRECTORY "${VERDICT_WORKING_DIRECTORY}"
        TIMEOUT ${VERDICT_DISCOVERY_TIMEOUT}
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE errors
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Listing the tests of ${VERDICT_EXECUTABLE} failed (${status}):\n${listing}${errors}")
    endif()
    string(REPLACE ";" "<SEMICOLON>" listing "${listing}")
    string(REPLACE "[" "<LEFT>" listing "${listing}")
    string(REPLACE "]" "<RIGHT>" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(names "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^(.*): (test|benchmark)$")
            list(APPEND names "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(_verdict_decode out encoded)
    string(REPLACE "<SEMICOLON>" ";" text "${encoded}")
    string(REPLACE "<LEFT>" "[" text "${text}")
    string(REPLACE "<RIGHT>" "]" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(verdict_write_tests_file params tests_file)
    include("${params}")
    _verdict_list_names(all)
    _verdict_list_names(ignored --ignored)

    set(command "")
    foreach(word IN LISTS VERDICT_EMULATOR ITEMS "${VERDICT_EXECUTABLE}")
        _verdict_quote(q_word "${word}")
        string(APPEND command " ${q_word}")
    endforeach()
    _verdict_quote(q_dir "${VERDICT_WORKING_DIRECTORY}")
    set(extra "")
    foreach(arg IN LISTS VERDICT_EXTRA_ARGS)
        _verdict_quote(q_arg "${arg}")
        string(APPEND extra " ${q_arg}")
    endforeach()
    set(properties "")
    foreach(property IN LISTS VERDICT_PROPERTIES)
        _verdict_quote(q_property "${property}")
        string(APPEND properties " ${q_property}")
    endforeach()

    set(content "# Written by VerdictAddTests.cmake from ${VERDICT_EXECUTABLE}\n")
    set(test_list "")
    if(VERDICT_XML_OUTPUT_DIR)
        # The runner writes the file but makes no directory.
        file(MAKE_DIRECTORY "${VERDICT_XML_OUTPUT_DIR}")
    endif()
    foreach(encoded IN LISTS all)
        _verdict_decode(name "${encoded}")
        set(test "${VERDICT_TEST_PREFIX}${name}${VERDICT_TEST_SUFFIX}")
        _verdict_quote(q_name "${name}")
        _verdict_quote(q_test "${test}")
        string(APPEND content
            "add_test(${q_test}${command} --exact ${q_name} --test-threads 1${extra})\n"
            "set_tests_properties(${q_test} PROPERTIES WORKING_DIRECTORY ${q_dir}${properties})\n")
        if(encoded IN_LIST ignored)
            string(APPEND content "set_tests_properties(${q_test} PROPERTIES DISABLED TRUE)\n")
        endif()
        if(VERDICT_XML_OUTPUT_DIR)
            # Characters that a file name or an environment list cannot hold.
            string(REGEX REPLACE "[/;]" "_" file_name "${test}")
            # A modification, so an ENVIRONMENT among the PROPERTIES stays as given.
            _verdict_quote(q_setting "XML_OUTPUT_FILE=set:${VERDICT_XML_OUTPUT_DIR}/${file_name}.xml")
            string(APPEND content
                "set_tests_properties(${q_test} PROPERTIES ENVIRONMENT_MODIFICATION ${q_setting})\n")
        endif()
        string(APPEND test_list " ${q_test}")
    endforeach()
    _verdict_quote(q_list "${VERDICT_TEST_LIST}")
    string(APPEND content "set(${q_list}${test_list})\n")
    file(WRITE "${tests_file}" "${content}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    verdict_write_tests_file("${VERDICT_PARAMS}" "${VERDICT_TESTS_FILE}")
endif()
