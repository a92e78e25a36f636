# Tests discovered in this build are registered with CTest one by one.

# Fails unless `ctest -N` lists exactly the tests PREFIX.NAME for the NAMES
# given; with LABEL set, among the tests that carry that label.
function(expect_discovered prefix)
    set(label_selection "")
    if(LABEL)
        set(label_selection -L "^${LABEL}$")
    endif()
    execute_process(
        COMMAND "${CTEST}" --test-dir "${BUILD_DIR}" -N -R "^${prefix}\\." ${label_selection}
        OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR errors)
        message(FATAL_ERROR "ctest -N failed (${status}):\n${listing}${errors}")
    endif()
    foreach(name IN LISTS ARGN)
        if(NOT listing MATCHES "Test +#[0-9]+: ${prefix}\\.${name}\n")
            message(FATAL_ERROR "${prefix}.${name} is not registered:\n${listing}")
        endif()
    endforeach()
    list(LENGTH ARGN count)
    if(NOT listing MATCHES "Total Tests: ${count}\n")
        message(FATAL_ERROR "expected ${count} tests of ${prefix}:\n${listing}")
    endif()
endfunction()

# The scenarios of dashboard_edit_integration_tests.
expect_discovered(dashboard_edit_integration_tests
    note_edit_roundtrip_note_content_flows_from_edit_through_dispatch_to_client
    recipient_summary_data_flows_from_client_trait_to_app_layer)
# A table's rows, each a test of its own (the discovery selects one table).
expect_discovered(tables_suite parcel_count::none parcel_count::one parcel_count::twelve)
# Tags are labels, beside the labels the call gave every test.
set(LABEL db)
expect_discovered(tagged_suite reads_the_store syncs_the_store)
set(LABEL net.remote)
expect_discovered(tagged_suite pings_the_depot syncs_the_store)
set(LABEL rows)
expect_discovered(tagged_suite weighs_its_row::light weighs_its_row::heavy)
set(LABEL suite)
expect_discovered(tagged_suite pings_the_depot reads_the_store shelves_its_row::heavy
    shelves_its_row::light syncs_the_store untagged weighs_its_row::heavy weighs_its_row::light)
