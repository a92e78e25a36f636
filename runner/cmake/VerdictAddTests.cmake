# Lists the tests of a verdict executable and writes a CTest file that adds
# each one. Included by the file ctest reads (PRE_TEST), or run after a link as
#   cmake -D VERDICT_PARAMS=<params file> -D VERDICT_TESTS_FILE=<output> -P VerdictAddTests.cmake
# The params file is written by verdict_discover_tests().

# ctest reads its files under the oldest policies; these functions keep newer ones.
cmake_policy(VERSION 3.20...3.25)

include(${CMAKE_CURRENT_LIST_DIR}/VerdictQuote.cmake)

# The names in a terse listing ("NAME: test" or "NAME: benchmark" lines),
# as a list whose ";", "[" and "]" stand encoded (see _verdict_decode). With
# a second variable, the tags of each name in the same order ("a,b", or "-"
# for none), from the "    tags: a b" line the listing puts after a tagged test.
function(_verdict_list_names out)
    set(tags_out "")
    set(args ${ARGN})
    if(args)
        list(GET args 0 first)
        if(first STREQUAL "TAGS")
            list(GET args 1 tags_out)
            list(REMOVE_AT args 0 1)
        endif()
    endif()
    set(sharding_off --unset=TEST_TOTAL_SHARDS --unset=TEST_SHARD_INDEX --unset=TEST_SHARD_STATUS_FILE)
    set(tag_selection --unset=VERDICT_TAGS)
    if(tags_out)
        list(APPEND tag_selection VERDICT_LIST_TAGS=1)
    endif()
    execute_process(
        COMMAND "${VERDICT_CMAKE_COMMAND}" -E env ${sharding_off} ${tag_selection}
                ${VERDICT_EMULATOR} "${VERDICT_EXECUTABLE}" --list --format terse ${args} ${VERDICT_TEST_FILTER}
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
    set(tags "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^(.*): (test|benchmark)$")
            list(APPEND names "${CMAKE_MATCH_1}")
            list(APPEND tags "-")
        elseif(line MATCHES "^    tags: (.*)$" AND tags)
            string(REGEX REPLACE " +" "," test_tags "${CMAKE_MATCH_1}")
            list(POP_BACK tags)
            list(APPEND tags "${test_tags}")
        endif()
    endforeach()
    set(${out} "${names}" PARENT_SCOPE)
    if(tags_out)
        set(${tags_out} "${tags}" PARENT_SCOPE)
    endif()
endfunction()

function(_verdict_decode out encoded)
    string(REPLACE "<SEMICOLON>" ";" text "${encoded}")
    string(REPLACE "<LEFT>" "[" text "${text}")
    string(REPLACE "<RIGHT>" "]" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(verdict_write_tests_file params tests_file)
    include("${params}")
    _verdict_list_names(all TAGS all_tags)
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
    # LABELS among the PROPERTIES are kept beside each test's tags.
    set(properties "")
    set(given_labels "")
    set(taking_labels FALSE)
    foreach(property IN LISTS VERDICT_PROPERTIES)
        if(taking_labels)
            set(given_labels "${property}")
            set(taking_labels FALSE)
            continue()
        endif()
        if(property STREQUAL "LABELS")
            set(taking_labels TRUE)
            continue()
        endif()
        _verdict_quote(q_property "${property}")
        string(APPEND properties " ${q_property}")
    endforeach()

    set(content "# Written by VerdictAddTests.cmake from ${VERDICT_EXECUTABLE}\n")
    set(test_list "")
    if(VERDICT_XML_OUTPUT_DIR)
        # The runner writes the file but makes no directory.
        file(MAKE_DIRECTORY "${VERDICT_XML_OUTPUT_DIR}")
    endif()
    foreach(encoded test_tags IN ZIP_LISTS all all_tags)
        _verdict_decode(name "${encoded}")
        set(test "${VERDICT_TEST_PREFIX}${name}${VERDICT_TEST_SUFFIX}")
        _verdict_quote(q_name "${name}")
        _verdict_quote(q_test "${test}")
        string(APPEND content
            "add_test(${q_test}${command} --exact ${q_name} --test-threads 1${extra})\n"
            "set_tests_properties(${q_test} PROPERTIES WORKING_DIRECTORY ${q_dir}${properties})\n")
        set(labels "${given_labels}")
        if(NOT test_tags STREQUAL "-")
            string(REPLACE "," ";" tag_list "${test_tags}")
            list(APPEND labels ${tag_list})
        endif()
        if(labels)
            _verdict_quote(q_labels "${labels}")
            string(APPEND content "set_tests_properties(${q_test} PROPERTIES LABELS ${q_labels})\n")
        endif()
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
