# What the adoption scripts share: a clean environment, running a step, and
# judging its output.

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

# Fails unless every regular expression of ARGN matches TEXT.
function(expect_lines what text)
    foreach(expected IN LISTS ARGN)
        if(NOT text MATCHES "${expected}")
            message(FATAL_ERROR "${what}: no line like ${expected} in\n${text}")
        endif()
    endforeach()
endfunction()
