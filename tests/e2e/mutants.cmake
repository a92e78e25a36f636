# Broken variants of the app layer and the test file, for showing failure
# reports through the real executable. Each is a copy of crates/app with text
# replaced; a replacement that no longer matches stops the configure, so a
# variant cannot silently turn into the original.

set(MUTANT_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/crates/app)
set(TEST_FILE tests/dashboard_edit_integration_tests.cpp)

# The files the app target and the test file are built from.
get_target_property(app_files app SOURCES)
get_target_property(app_headers app HEADER_SET)
list(APPEND app_files ${app_headers} ${TEST_FILE})
set(MUTANT_INPUTS "")
foreach(file IN LISTS app_files)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${MUTANT_SOURCE_ROOT})
    list(APPEND MUTANT_INPUTS ${file})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MUTANT_INPUTS})

# A mutant is staged as a full copy, changed by mutant_replace(), and only
# files whose text changed are written into its tree, so a reconfigure does
# not rebuild every mutant.
function(begin_mutant name)
    set(stage ${CMAKE_CURRENT_BINARY_DIR}/mutant-stage/${name})
    file(REMOVE_RECURSE ${stage})
    foreach(input IN LISTS MUTANT_INPUTS)
        file(RELATIVE_PATH relative ${MUTANT_SOURCE_ROOT} ${input})
        file(READ ${input} content)
        file(WRITE ${stage}/${relative} "${content}")
    endforeach()
endfunction()

# Each argument is taken whole, so texts may hold semicolons.
function(mutant_replace name file find replace)
    set(path ${CMAKE_CURRENT_BINARY_DIR}/mutant-stage/${name}/${file})
    file(READ ${path} content)
    string(FIND "${content}" "${find}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "mutant ${name}: text not found in ${file}: ${find}")
    endif()
    string(REPLACE "${find}" "${replace}" content "${content}")
    file(WRITE ${path} "${content}")
endfunction()

# Only the files a mutant changes are compiled again, with every source that
# includes a changed header, directly or through another one; the other
# objects are the original's. Reports name the same paths either way.
function(end_mutant name)
    set(stage ${CMAKE_CURRENT_BINARY_DIR}/mutant-stage/${name})
    set(root ${CMAKE_CURRENT_BINARY_DIR}/mutants/${name})
    set(app_root ${root}/crates/app)
    set(changed)
    foreach(input IN LISTS MUTANT_INPUTS)
        file(RELATIVE_PATH relative ${MUTANT_SOURCE_ROOT} ${input})
        configure_file(${stage}/${relative} ${app_root}/${relative} COPYONLY)
        file(READ ${input} original)
        file(READ ${stage}/${relative} content)
        if(NOT content STREQUAL original)
            list(APPEND changed ${relative})
        endif()
    endforeach()
    set(grown TRUE)
    while(grown)
        set(grown FALSE)
        foreach(input IN LISTS MUTANT_INPUTS)
            file(RELATIVE_PATH relative ${MUTANT_SOURCE_ROOT} ${input})
            if(relative IN_LIST changed)
                continue()
            endif()
            file(READ ${stage}/${relative} content)
            foreach(header IN LISTS changed)
                string(REGEX REPLACE "^include/" "" included "${header}")
                string(FIND "${content}" "#include \"${included}\"" at)
                if(NOT header STREQUAL included AND NOT at EQUAL -1)
                    list(APPEND changed ${relative})
                    set(grown TRUE)
                    break()
                endif()
            endforeach()
        endforeach()
    endwhile()

    set(sources)
    set(app_rebuilt)
    foreach(relative IN LISTS changed)
        if(relative MATCHES "[.]cpp$")
            list(APPEND sources ${app_root}/${relative})
        endif()
        if(relative MATCHES "^src/(.*[.]cpp)$")
            string(REPLACE "." "[.]" escaped "${CMAKE_MATCH_1}")
            list(APPEND app_rebuilt "/src/${escaped}[.]o(bj)?$")
        endif()
    endforeach()
    if(NOT ${TEST_FILE} IN_LIST changed)
        list(APPEND sources $<TARGET_OBJECTS:dashboard_edit_integration_tests>)
    endif()
    if(app_rebuilt)
        list(JOIN app_rebuilt "|" app_rebuilt)
        list(APPEND sources "$<FILTER:$<TARGET_OBJECTS:app>,EXCLUDE,${app_rebuilt}>")
    else()
        list(APPEND sources $<TARGET_OBJECTS:app>)
    endif()
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${app_root}/include)
    target_compile_definitions(${name} PRIVATE VERDICT_TEST_KIND=Integration)
    # Reports then name the same paths as the real executable's.
    set_target_properties(${name} PROPERTIES VERDICT_SOURCE_ROOT ${root})
    target_link_libraries(${name} PRIVATE verdict::runner verdict_settings)
    set(MUTANTS ${MUTANTS} ${name} PARENT_SCOPE)
endfunction()

# One replacement in one file.
function(add_mutant name file find replace)
    begin_mutant(${name})
    mutant_replace(${name} ${file} "${find}" "${replace}")
    end_mutant(${name})
    set(MUTANTS ${MUTANTS} PARENT_SCOPE)
endfunction()

set(SUMMARY_RETURN [==[return **stored;]==])
set(ANY_ID_FIND [==[!stored->has_value() || (*stored)->recipient_id != recipient_id]==])
set(ANY_ID_REPLACE [==[(static_cast<void>(recipient_id), !stored->has_value())]==])
set(SAVE_NOTE_SEND [==[        return outcome_of(client.get().save_note(edit.package_id, edit.note));]==])
set(SAVE_NOTE_FAILS [==[        DispatchOutcome outcome = outcome_of(client.get().save_note(edit.package_id, edit.note)); outcome.success = false; return outcome;]==])

add_mutant(mutant_summary_for_any_id ${TEST_FILE} "${ANY_ID_FIND}" "${ANY_ID_REPLACE}")
add_mutant(mutant_summary_items_swapped ${TEST_FILE} "${SUMMARY_RETURN}"
    [==[auto copy = **stored; std::swap(copy.items_in_possession[0], copy.items_in_possession[1]); return copy;]==])
add_mutant(mutant_summary_date_lost ${TEST_FILE} "${SUMMARY_RETURN}"
    [==[auto copy = **stored; copy.last_shipment_date.reset(); return copy;]==])
add_mutant(mutant_summary_other_recipient ${TEST_FILE} "${SUMMARY_RETURN}"
    [==[auto copy = **stored; copy.recipient_id = "r-2"; return copy;]==])
add_mutant(mutant_summary_not_stored ${TEST_FILE}
    [==[: stored_summary("stored_summary", std::move(summary)) {}]==]
    [==[{ static_cast<void>(summary); }]==])
add_mutant(mutant_note_row_not_created src/dashboard_state.cpp
    [==[    RowEditState& row = touch_row(row_edits, recipient_id);
    row.state = EditState::EditingNote;
    row.error.reset();]==]
    [==[    static_cast<void>(recipient_id);]==])
add_mutant(mutant_note_saved_twice include/app/commands.hpp "${SAVE_NOTE_SEND}"
    [==[        static_cast<void>(client.get().save_note(edit.package_id, edit.note)); return outcome_of(client.get().save_note(edit.package_id, edit.note));]==])
add_mutant(mutant_note_arguments_swapped include/app/commands.hpp
    [==[client.get().save_note(edit.package_id, edit.note)]==]
    [==[client.get().save_note(edit.note, edit.package_id)]==])
add_mutant(mutant_note_dispatch_fails include/app/commands.hpp "${SAVE_NOTE_SEND}" "${SAVE_NOTE_FAILS}")
add_mutant(mutant_note_access_overlap ${TEST_FILE}
    [==[        const auto calls = save_note_calls.write(VERDICT_HERE);]==]
    [==[        const auto held = save_note_calls.read(VERDICT_HERE); const auto calls = save_note_calls.write(VERDICT_HERE);]==])

# begin_save leaves an error on the row that mark_save_complete fails to clear.
begin_mutant(mutant_note_error_kept)
mutant_replace(mutant_note_error_kept src/dashboard_state.cpp
    [==[touch_row(row_edits, recipient_id).state = EditState::Saving;]==]
    [==[touch_row(row_edits, recipient_id).state = EditState::Saving; row_edits.find(recipient_id)->second.error = "stale";]==])
mutant_replace(mutant_note_error_kept src/dashboard_state.cpp
    [==[    row.state = EditState::Idle;
    row.error.reset();]==]
    [==[    row.state = EditState::Idle;]==])
end_mutant(mutant_note_error_kept)

begin_mutant(mutant_both_fail)
mutant_replace(mutant_both_fail ${TEST_FILE} "${ANY_ID_FIND}" "${ANY_ID_REPLACE}")
mutant_replace(mutant_both_fail include/app/commands.hpp "${SAVE_NOTE_SEND}" "${SAVE_NOTE_FAILS}")
end_mutant(mutant_both_fail)
