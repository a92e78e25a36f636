// A GoogleTest program with the two scenarios of
// dashboard_edit_integration_tests, to compare what listing them costs.

#include <gtest/gtest.h>

TEST(integration, note_edit_roundtrip_note_content_flows_from_edit_through_dispatch_to_client) {}

TEST(integration, recipient_summary_data_flows_from_client_trait_to_app_layer) {}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
