# verdict_discover_tests(<target>
#     [TEST_PREFIX <prefix>]                  default "<target>."; "" for none
#     [TEST_SUFFIX <suffix>]                  appended to every test's name
#     [TEST_FILTER <filter>...]               only the tests these runner filters select
#     [TEST_LIST <variable>]                  default <target>_TESTS
#     [EXTRA_ARGS <arg>...]                   added to every test's command line
#     [WORKING_DIRECTORY <dir>]               default the current binary directory
#     [PROPERTIES <name> <value>...]          set on every discovered test
#     [XML_OUTPUT_DIR <dir>]                  one JUnit file per test, <dir>/<CTest name>.xml
#     [DISCOVERY_MODE POST_BUILD|PRE_TEST]    default CMAKE_VERDICT_DISCOVER_TESTS_DISCOVERY_MODE,
#                                             else POST_BUILD
#     [DISCOVERY_TIMEOUT <seconds>])          default 5; 60 under an emulator
#
# Registers every test and benchmark of a verdict executable as its own CTest
# test, named <prefix><test name><suffix> and run as
# `<exe> --exact <name> --test-threads 1`. Ignored tests are registered DISABLED.
# The names of the tests added go to the list <variable>, visible to the
# files that ctest reads after this call's (TEST_INCLUDE_FILES).
#
# The executable is listed twice, with `--list --format terse` for every name
# and with `--list --format terse --ignored` for the ignored ones (the stable
# way to learn the ignore flag), either right after each link (POST_BUILD) or
# when ctest reads the test files, again only when the executable changed
# (PRE_TEST). Both listings and every test run through the target's
# CROSSCOMPILING_EMULATOR when it has one.

include_guard(GLOBAL)

set_property(GLOBAL PROPERTY VERDICT_ADD_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/VerdictAddTests.cmake")

include(${CMAKE_CURRENT_LIST_DIR}/VerdictQuote.cmake)

function(verdict_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg ""
        "TEST_PREFIX;TEST_SUFFIX;TEST_LIST;WORKING_DIRECTORY;XML_OUTPUT_DIR;DISCOVERY_MODE;DISCOVERY_TIMEOUT"
        "EXTRA_ARGS;PROPERTIES;TEST_FILTER")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "verdict_discover_tests: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT TARGET ${target})
        message(FATAL_ERROR "verdict_discover_tests: ${target} is not a target")
    endif()
    # An empty value leaves its variable unset: look for the keyword itself.
    if(NOT DEFINED arg_TEST_PREFIX AND NOT "TEST_PREFIX" IN_LIST ARGN)
        set(arg_TEST_PREFIX "${target}.")
    endif()
    if(NOT arg_TEST_LIST)
        set(arg_TEST_LIST "${target}_TESTS")
    endif()
    if(NOT arg_WORKING_DIRECTORY)
        set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    if(NOT arg_DISCOVERY_MODE)
        set(arg_DISCOVERY_MODE POST_BUILD)
        if(CMAKE_VERDICT_DISCOVER_TESTS_DISCOVERY_MODE)
            set(arg_DISCOVERY_MODE "${CMAKE_VERDICT_DISCOVER_TESTS_DISCOVERY_MODE}")
        endif()
    endif()
    if(NOT arg_DISCOVERY_MODE MATCHES "^(POST_BUILD|PRE_TEST)$")
        message(FATAL_ERROR "verdict_discover_tests: DISCOVERY_MODE is POST_BUILD or PRE_TEST, not ${arg_DISCOVERY_MODE}")
    endif()
    if(NOT arg_DISCOVERY_TIMEOUT)
        set(arg_DISCOVERY_TIMEOUT 5)
        # An emulator (Wine) takes seconds to start a program.
        get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
        if(emulator)
            set(arg_DISCOVERY_TIMEOUT 60)
        endif()
    endif()
    get_property(script GLOBAL PROPERTY VERDICT_ADD_TESTS_SCRIPT)

    # One set of files per call, so a target may be registered more than once.
    get_property(calls TARGET ${target} PROPERTY VERDICT_DISCOVER_CALLS)
    if(NOT calls)
        set(calls 0)
    endif()
    math(EXPR next "${calls} + 1")
    set_property(TARGET ${target} PROPERTY VERDICT_DISCOVER_CALLS ${next})
    get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    set(config_suffix "")
    if(multi_config)
        set(config_suffix "-$<CONFIG>")
    endif()
    set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_verdict${calls}")
    set(params "${base}_params${config_suffix}.cmake")
    set(tests "${base}_tests${config_suffix}.cmake")
    set(include "${base}_include${config_suffix}.cmake")
    set(executable "$<TARGET_FILE:${target}>")

    if(arg_XML_OUTPUT_DIR)
        cmake_path(ABSOLUTE_PATH arg_XML_OUTPUT_DIR BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    _verdict_quote(q_prefix "${arg_TEST_PREFIX}")
    _verdict_quote(q_suffix "${arg_TEST_SUFFIX}")
    _verdict_quote(q_filter "${arg_TEST_FILTER}")
    _verdict_quote(q_list "${arg_TEST_LIST}")
    _verdict_quote(q_args "${arg_EXTRA_ARGS}")
    _verdict_quote(q_dir "${arg_WORKING_DIRECTORY}")
    _verdict_quote(q_xml "${arg_XML_OUTPUT_DIR}")
    _verdict_quote(q_props "${arg_PROPERTIES}")
    file(GENERATE OUTPUT "${params}" CONTENT
"set(VERDICT_EXECUTABLE [==[${executable}]==])
set(VERDICT_EMULATOR [==[$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>]==])
set(VERDICT_CMAKE_COMMAND [==[${CMAKE_COMMAND}]==])
set(VERDICT_TEST_PREFIX ${q_prefix})
set(VERDICT_TEST_SUFFIX ${q_suffix})
set(VERDICT_TEST_FILTER ${q_filter})
set(VERDICT_TEST_LIST ${q_list})
set(VERDICT_EXTRA_ARGS ${q_args})
set(VERDICT_WORKING_DIRECTORY ${q_dir})
set(VERDICT_XML_OUTPUT_DIR ${q_xml})
set(VERDICT_PROPERTIES ${q_props})
set(VERDICT_DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT})
")

    set(not_built "add_test([==[${arg_TEST_PREFIX}NOT_BUILT]==] [==[${executable}]==])")
    if(arg_DISCOVERY_MODE STREQUAL "POST_BUILD")
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" -D "VERDICT_PARAMS=${params}" -D "VERDICT_TESTS_FILE=${tests}" -P "${script}"
            BYPRODUCTS "${tests}"
            VERBATIM)
        file(GENERATE OUTPUT "${include}" CONTENT
"if(EXISTS [==[${tests}]==])
    include([==[${tests}]==])
else()
    ${not_built}
endif()
")
    else()
        file(GENERATE OUTPUT "${include}" CONTENT
"if(EXISTS [==[${executable}]==])
    if(NOT EXISTS [==[${tests}]==] OR
       [==[${executable}]==] IS_NEWER_THAN [==[${tests}]==] OR
       [==[${params}]==] IS_NEWER_THAN [==[${tests}]==])
        include([==[${script}]==])
        verdict_write_tests_file([==[${params}]==] [==[${tests}]==])
    endif()
    include([==[${tests}]==])
else()
    ${not_built}
endif()
")
    endif()

    if(multi_config)
        # ctest names the configuration only when it reads the files.
        set(dispatch "${base}_include.cmake")
        file(WRITE "${dispatch}"
"if(EXISTS \"${base}_include-\${CTEST_CONFIGURATION_TYPE}.cmake\")
    include(\"${base}_include-\${CTEST_CONFIGURATION_TYPE}.cmake\")
else()
    add_test([==[${arg_TEST_PREFIX}NOT_AVAILABLE]==] [==[${target}]==])
endif()
")
        set(include "${dispatch}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()
