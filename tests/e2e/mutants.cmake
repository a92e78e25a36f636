# Broken variants of the app layer and the test file, for showing failure
# reports through the real executable. Each is a copy of crates/app with text
# replaced; a replacement that no longer matches stops the configure, so a
# variant cannot silently turn into the original.

set(MUTANT_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/crates/app)
set(TEST_FILE tests/dashboard_edit_integration_tests.cpp)

file(GLOB_RECURSE MUTANT_INPUTS CONFIGURE_DEPENDS
    ${MUTANT_SOURCE_ROOT}/include/*.hpp ${MUTANT_SOURCE_ROOT}/src/*.cpp ${MUTANT_SOURCE_ROOT}/${TEST_FILE})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MUTANT_INPUTS})

# add_mutant(NAME FILE path FIND text REPLACE text [FILE ... FIND ... REPLACE ...])
function(add_mutant name)
    set(root ${CMAKE_CURRENT_BINARY_DIR}/mutants/${name})
    set(app_root ${root}/crates/app)
    foreach(input IN LISTS MUTANT_INPUTS)
        file(RELATIVE_PATH relative ${MUTANT_SOURCE_ROOT} ${input})
        file(READ ${input} content)
        set(content_${relative} "${content}")
        set(files ${files} ${relative})
    endforeach()
    set(args ${ARGN})
    while(args)
        list(POP_FRONT args file_key file find_key find replace_key replace)
        string(FIND "${content_${file}}" "${find}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "mutant ${name}: text not found in ${file}: ${find}")
        endif()
        string(REPLACE "${find}" "${replace}" replaced "${content_${file}}")
        set(content_${file} "${replaced}")
    endwhile()
    foreach(relative IN LISTS files)
        file(CONFIGURE OUTPUT ${app_root}/${relative} CONTENT "${content_${relative}}" @ONLY)
    endforeach()

    file(GLOB app_sources ${app_root}/src/*.cpp)
    add_executable(${name} ${app_root}/${TEST_FILE} ${app_sources})
    target_include_directories(${name} PRIVATE ${app_root}/include)
    target_compile_definitions(${name} PRIVATE VERDICT_TEST_KIND=Integration)
    # Reports then name the same paths as the real executable's.
    target_compile_options(${name} PRIVATE "-ffile-prefix-map=${root}/=")
    target_link_libraries(${name} PRIVATE verdict::runner)
    set(MUTANTS ${MUTANTS} ${name} PARENT_SCOPE)
endfunction()

set(SUMMARY_RETURN [==[return **stored;]==])

add_mutant(mutant_summary_for_any_id
    FILE ${TEST_FILE}
    FIND [==[!stored->has_value() || (*stored)->recipient_id != recipient_id]==]
    REPLACE [==[!stored->has_value()]==])
add_mutant(mutant_summary_items_swapped
    FILE ${TEST_FILE} FIND ${SUMMARY_RETURN}
    REPLACE [==[auto copy = **stored; std::swap(copy.items_in_possession[0], copy.items_in_possession[1]); return copy;]==])
add_mutant(mutant_summary_date_lost
    FILE ${TEST_FILE} FIND ${SUMMARY_RETURN}
    REPLACE [==[auto copy = **stored; copy.last_shipment_date.reset(); return copy;]==])
add_mutant(mutant_summary_other_recipient
    FILE ${TEST_FILE} FIND ${SUMMARY_RETURN}
    REPLACE [==[auto copy = **stored; copy.recipient_id = "r-2"; return copy;]==])
add_mutant(mutant_summary_not_stored
    FILE ${TEST_FILE}
    FIND [==[: stored_summary("stored_summary", std::move(summary)) {}]==]
    REPLACE [==[{ static_cast<void>(summary); }]==])
add_mutant(mutant_note_row_not_created
    FILE src/dashboard_state.cpp
    FIND [==[    RowEditState& row = touch_row(row_edits, recipient_id);
    row.state = EditState::EditingNote;
    row.error.reset();]==]
    REPLACE [==[    static_cast<void>(recipient_id);]==])
add_mutant(mutant_note_error_kept
    FILE src/dashboard_state.cpp
    FIND [==[touch_row(row_edits, recipient_id).state = EditState::Saving;]==]
    REPLACE [==[touch_row(row_edits, recipient_id).state = EditState::Saving; row_edits.find(recipient_id)->second.error = "stale";]==]
    FILE src/dashboard_state.cpp
    FIND [==[    row.state = EditState::Idle;
    row.error.reset();]==]
    REPLACE [==[    row.state = EditState::Idle;]==])
add_mutant(mutant_note_saved_twice
    FILE include/app/commands.hpp
    FIND [==[        return outcome_of(client.get().save_note(edit.package_id, edit.note));]==]
    REPLACE [==[        static_cast<void>(client.get().save_note(edit.package_id, edit.note)); return outcome_of(client.get().save_note(edit.package_id, edit.note));]==])
add_mutant(mutant_note_arguments_swapped
    FILE include/app/commands.hpp
    FIND [==[client.get().save_note(edit.package_id, edit.note)]==]
    REPLACE [==[client.get().save_note(edit.note, edit.package_id)]==])
add_mutant(mutant_note_dispatch_fails
    FILE include/app/commands.hpp
    FIND [==[        return outcome_of(client.get().save_note(edit.package_id, edit.note));]==]
    REPLACE [==[        DispatchOutcome outcome = outcome_of(client.get().save_note(edit.package_id, edit.note)); outcome.success = false; return outcome;]==])
add_mutant(mutant_note_access_overlap
    FILE ${TEST_FILE}
    FIND [==[        const auto calls = save_note_calls.write(VERDICT_HERE);]==]
    REPLACE [==[        const auto held = save_note_calls.read(VERDICT_HERE); const auto calls = save_note_calls.write(VERDICT_HERE);]==])
add_mutant(mutant_both_fail
    FILE ${TEST_FILE}
    FIND [==[!stored->has_value() || (*stored)->recipient_id != recipient_id]==]
    REPLACE [==[!stored->has_value()]==]
    FILE include/app/commands.hpp
    FIND [==[        return outcome_of(client.get().save_note(edit.package_id, edit.note));]==]
    REPLACE [==[        DispatchOutcome outcome = outcome_of(client.get().save_note(edit.package_id, edit.note)); outcome.success = false; return outcome;]==])
