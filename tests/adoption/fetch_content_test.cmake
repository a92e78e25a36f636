# Takes this tree by FetchContent, as a project on another machine would take
# its clone: the files git would hold (committed or not, ignored ones left
# out) go into a scratch repository, which tests/adoption/fetched fetches by a
# file URL, once whole and once as runner/ alone. The consumer has a target
# named `app`; verdict may add verdict:: targets and verdict_* ones only.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
include(${CMAKE_CURRENT_LIST_DIR}/adoption_steps.cmake)
set(clone "${WORK_DIR}/clone")
file(MAKE_DIRECTORY "${clone}")

step("listing the tree" git -C "${SOURCE_DIR}" ls-files --cached --others --exclude-standard)
string(REPLACE "\n" ";" files "${step_out}")
foreach(file IN LISTS files)
    if(file AND EXISTS "${SOURCE_DIR}/${file}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${file}")
        get_filename_component(dir "${clone}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${dir}")
        file(COPY_FILE "${SOURCE_DIR}/${file}" "${clone}/${file}")
    endif()
endforeach()
set(git git -C "${clone}" -c user.name=fetch -c user.email=fetch@localhost -c commit.gpgsign=false)
step("making the clone" ${git} init -q)
step("adding the files" ${git} add -A)
step("committing" ${git} commit -q -m "the tree under test")
step("reading the commit" ${git} rev-parse HEAD)
string(STRIP "${step_out}" commit)

# Configures the consumer with SUBDIR of the clone; leaves its binary folder in
# `binary` and fails on any target of verdict's that is not verdict's own.
function(configure_consumer name subdir)
    set(binary "${WORK_DIR}/${name}")
    step("configuring ${name}" "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/fetched" -B "${binary}"
        -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
        "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_FLAGS}"
        "-DVERDICT_GIT=file://${clone}" "-DVERDICT_TAG=${commit}" "-DVERDICT_SUBDIR=${subdir}"
        "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}" -DFETCHCONTENT_QUIET=OFF)
    file(READ "${binary}/fetched_targets.txt" targets)
    if(NOT targets MATCHES "verdict_runner" OR NOT targets MATCHES "verdict_main")
        message(FATAL_ERROR "${name}: the runner's targets are missing from [${targets}]")
    endif()
    foreach(target IN LISTS targets)
        if(NOT target MATCHES "^(verdict_|verdict::|PkgConfig::verdict_)")
            message(FATAL_ERROR "${name}: fetching verdict made the target ${target}")
        endif()
    endforeach()
    # Compile commands are the consumer's own choice.
    if(EXISTS "${binary}/compile_commands.json")
        message(FATAL_ERROR "${name}: verdict switched on CMAKE_EXPORT_COMPILE_COMMANDS")
    endif()
    set(binary "${binary}" PARENT_SCOPE)
endfunction()

configure_consumer(runner_alone runner)
configure_consumer(whole "")
step("building the consumer" "${CMAKE_COMMAND}" --build "${binary}" --target app_tests)

step("running the consumer's tests" ${clean_env} "${binary}/app_tests")
expect_lines("the consumer's report" "${step_out}"
    "test counts_no_parcels_without_boxes \\.\\.\\. ok\n"
    "test result: ok\\. 2 passed; 0 failed;")

# An adopter's program takes the options a CI wants as they are.
step("running with the CI's options" ${clean_env} "${binary}/app_tests"
    --fail-fast --report-time --format junit)
expect_lines("the consumer's JUnit report" "${step_out}"
    "^<\\?xml "
    " name=\"counts_the_parcels_of_full_boxes\" time=\"[0-9.]+\"/>"
    "</testsuites>\n$")

# The discovery function came with the fetched runner.
step("listing the consumer's CTest tests" "${CMAKE_CTEST_COMMAND}" --test-dir "${binary}" -N)
expect_lines("the consumer's CTest tests" "${step_out}"
    "app_tests\\.counts_the_parcels_of_full_boxes\n" "Total Tests: 2\n")
