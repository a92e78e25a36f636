# Fails, naming the files, when a .cpp under runner/src is in no source list
# of sources.cmake, a listed file does not exist, or a pure file includes
# verdict/test.hpp (the registry and the checks, which pure code never
# needs). Runs at configure
# time (included by runner/CMakeLists.txt) and as the test build.source_lists
# (cmake -D RUNNER_DIR=<runner> -P check_sources.cmake), which catches a file
# added after the last configure.
if(NOT RUNNER_DIR)
    set(RUNNER_DIR ${CMAKE_CURRENT_LIST_DIR})
endif()
include(${RUNNER_DIR}/sources.cmake)

function(verdict_check_source_lists)
    set(listed ${VERDICT_PURE_SOURCES} ${VERDICT_RUNNER_SOURCES} ${VERDICT_POSIX_SOURCES}
        ${VERDICT_LINUX_SOURCES} ${VERDICT_PLAIN_BACKTRACE_SOURCES} ${VERDICT_WINDOWS_SOURCES})
    file(GLOB_RECURSE present RELATIVE ${RUNNER_DIR} ${RUNNER_DIR}/src/*.cpp)

    set(unlisted ${present})
    list(REMOVE_ITEM unlisted ${listed})
    set(missing ${listed})
    list(REMOVE_ITEM missing ${present})
    set(distinct ${listed})
    list(REMOVE_DUPLICATES distinct)

    set(heavy "")
    foreach(source ${VERDICT_PURE_SOURCES})
        if(EXISTS ${RUNNER_DIR}/${source})
            file(STRINGS ${RUNNER_DIR}/${source} found REGEX "#include \"verdict/test\\.hpp\"")
            if(found)
                list(APPEND heavy ${source})
            endif()
        endif()
    endforeach()

    set(problems "")
    if(unlisted)
        list(JOIN unlisted "\n  " text)
        string(APPEND problems "not in runner/sources.cmake (add each to VERDICT_PURE_SOURCES,"
            " VERDICT_RUNNER_SOURCES or a system's list):\n  ${text}\n")
    endif()
    if(missing)
        list(JOIN missing "\n  " text)
        string(APPEND problems "listed in runner/sources.cmake but absent:\n  ${text}\n")
    endif()
    if(heavy)
        list(JOIN heavy "\n  " text)
        string(APPEND problems "pure files that include verdict/test.hpp:\n  ${text}\n")
    endif()
    if(NOT listed STREQUAL distinct)
        string(APPEND problems "a file is listed twice in runner/sources.cmake\n")
    endif()
    if(problems)
        message(FATAL_ERROR "${problems}")
    endif()
endfunction()

verdict_check_source_lists()
