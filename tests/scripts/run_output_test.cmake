# scripts/run.sh in a scratch tree whose set-up and build are stand-ins that
# talk on standard output, as ninja's "no work to do" does: standard output
# must hold the executable's words alone, so `run.sh --list` can be read.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
set(executable "${WORK_DIR}/build/crates/app/tests/dashboard_edit_integration_tests")
file(MAKE_DIRECTORY "${WORK_DIR}/scripts" "${WORK_DIR}/build/crates/app/tests")
file(COPY_FILE "${SOURCE_DIR}/scripts/run.sh" "${WORK_DIR}/scripts/run.sh")
file(WRITE "${WORK_DIR}/scripts/setup.sh" "#!/bin/sh\necho 'all packages present'\n")
file(WRITE "${WORK_DIR}/scripts/build.sh" "#!/bin/sh\necho 'ninja: no work to do.'\n")
file(WRITE "${executable}" "#!/bin/sh\necho \"listed with $*\"\n")
foreach(script scripts/run.sh scripts/setup.sh scripts/build.sh
        build/crates/app/tests/dashboard_edit_integration_tests)
    file(CHMOD "${WORK_DIR}/${script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

execute_process(COMMAND "${WORK_DIR}/scripts/run.sh" --list
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "listed with --list\n")
    message(FATAL_ERROR "run.sh --list: status ${status}, standard output\n[${out}]\nstandard error\n[${err}]")
endif()
if(NOT err MATCHES "ninja: no work to do\\.")
    message(FATAL_ERROR "run.sh hid what the build said:\n[${err}]")
endif()
