# The scenarios of dashboard_edit_integration_tests are registered one by one.
execute_process(
    COMMAND "${CTEST}" --test-dir "${BUILD_DIR}" -N -R "^dashboard_edit_integration_tests\\."
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR errors)
    message(FATAL_ERROR "ctest -N failed (${status}):\n${listing}${errors}")
endif()
foreach(name
        note_edit_roundtrip_note_content_flows_from_edit_through_dispatch_to_client
        recipient_summary_data_flows_from_client_trait_to_app_layer)
    if(NOT listing MATCHES "Test +#[0-9]+: dashboard_edit_integration_tests\\.${name}\n")
        message(FATAL_ERROR "${name} is not registered:\n${listing}")
    endif()
endforeach()
if(NOT listing MATCHES "Total Tests: 2\n")
    message(FATAL_ERROR "expected two registered scenarios:\n${listing}")
endif()
