# Fails, naming each line, when a runner file outside src/platform includes an
# operating system's header or tests which system it builds for: everything
# the runner asks of the system goes through the headers of src/platform.
# Also when a file in src/platform includes one of the runner's own headers:
# the room sits below everything and knows nothing of the runner.
# Runs as the test build.platform_boundary
# (cmake -D RUNNER_DIR=<runner> -P check_platform.cmake).
if(NOT RUNNER_DIR)
    set(RUNNER_DIR ${CMAKE_CURRENT_LIST_DIR})
endif()
get_filename_component(RUNNER_DIR ${RUNNER_DIR} ABSOLUTE)

set(system_header "^[ \t]*#[ \t]*include[ \t]*<(unistd\\.h|fcntl\\.h|poll\\.h|spawn\\.h|pthread\\.h|dlfcn\\.h|signal\\.h|csignal|execinfo\\.h|stdio_ext\\.h|termios\\.h|sched\\.h|semaphore\\.h|sys/[^>]*|linux/[^>]*|elfutils/[^>]*|mach/[^>]*|mach-o/[^>]*|windows\\.h|winsock2?\\.h|io\\.h|process\\.h|dbghelp\\.h|synchapi\\.h)>")
set(system_test "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif|elifdef|elifndef)[ \t].*(_WIN32|_WIN64|__linux__|__linux|__APPLE__|__MACH__|__unix__|__unix|__MINGW32__|__MINGW64__|__CYGWIN__|__FreeBSD__|__ANDROID__)")

file(GLOB_RECURSE room RELATIVE ${RUNNER_DIR} ${RUNNER_DIR}/src/platform/*)
file(GLOB_RECURSE files RELATIVE ${RUNNER_DIR}
    ${RUNNER_DIR}/src/*.cpp ${RUNNER_DIR}/src/*.hpp
    ${RUNNER_DIR}/include/*.hpp ${RUNNER_DIR}/main/*.cpp)
list(FILTER files EXCLUDE REGEX "^src/platform/")
if(NOT files)
    message(FATAL_ERROR "no runner sources under ${RUNNER_DIR}/src")
endif()

set(problems "")
foreach(file IN LISTS room)
    file(STRINGS ${RUNNER_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "\"platform/")
            string(APPEND problems "  ${file}: ${line} (the room includes only its own headers)\n")
        endif()
    endforeach()
endforeach()
foreach(file IN LISTS files)
    file(STRINGS ${RUNNER_DIR}/${file} lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "${system_header}" OR line MATCHES "${system_test}")
            string(APPEND problems "  ${file}:${number}: ${line}\n")
        endif()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "a system header or a test of the system outside runner/src/platform"
        " (ask the room instead), or a header of the runner's inside it:\n${problems}")
endif()
