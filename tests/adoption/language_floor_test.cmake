# Each public header, included alone below C++20, stops the compiler with one
# error line that names the floor; all of them together compile at C++20.
cmake_minimum_required(VERSION 3.25)

separate_arguments(flags UNIX_COMMAND "${FLAGS}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(GLOB headers RELATIVE "${INCLUDE_DIR}" "${INCLUDE_DIR}/verdict/*.hpp")
if(NOT headers)
    message(FATAL_ERROR "no public headers under ${INCLUDE_DIR}")
endif()

# Compiles SOURCE at STANDARD; OUT gets the exit status and the diagnostics.
function(compile source standard out)
    execute_process(COMMAND "${CXX}" ${flags} "-std=${standard}" -fsyntax-only
            -fno-diagnostics-color "-I${INCLUDE_DIR}" "${source}"
        OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE status)
    set(${out} "${status}" "${stdout}${stderr}" PARENT_SCOPE)
endfunction()

set(problems "")
set(all "")
foreach(header IN LISTS headers)
    string(MAKE_C_IDENTIFIER "${header}" name)
    set(source "${WORK_DIR}/${name}.cpp")
    file(WRITE "${source}" "#include \"${header}\"\nint main() {}\n")
    string(APPEND all "#include \"${header}\"\n")
    compile("${source}" c++17 result)
    list(POP_FRONT result status diagnostics)
    string(REGEX MATCHALL "[^\n]*error:[^\n]*" errors "${diagnostics}")
    list(LENGTH errors count)
    if(status EQUAL 0 OR NOT count EQUAL 1
       OR NOT errors MATCHES "verdict's headers need C\\+\\+20 or newer")
        string(APPEND problems "${header} at C++17 (status ${status}):\n${diagnostics}\n")
    endif()
endforeach()

set(source "${WORK_DIR}/all.cpp")
file(WRITE "${source}" "${all}int main() {}\n")
compile("${source}" c++20 result)
list(POP_FRONT result status diagnostics)
if(NOT status EQUAL 0 OR diagnostics MATCHES "warning|error")
    string(APPEND problems "every header at C++20 (status ${status}):\n${diagnostics}\n")
endif()

if(problems)
    message(FATAL_ERROR "${problems}")
endif()
