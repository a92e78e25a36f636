#pragma once

// What the app layer needs of a back-end client. Bound at build time through
// a concept, so there is no table of operations at run time.

#include <concepts>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct RecipientSummary {
    std::string recipient_id;
    std::vector<std::string> items_in_possession;
    std::optional<std::string> last_shipment_date;  // kept as text, never parsed
    std::vector<std::string> last_shipment_products;
    std::optional<std::string> last_status_update;
};

// Free-form and possibly empty: a back end reports no codes.
struct ClientError {
    std::string text;
};

using UnitResult = std::expected<void, ClientError>;
using TextResult = std::expected<std::string, ClientError>;

// Every operation is const: a client is reached through a shared, read-only
// reference. Views are valid only during the call; a client that keeps an
// argument copies it.
template <class Client>
concept DashboardClient = requires(const Client& client, std::string_view text,
                                   std::optional<std::string_view> optional_text) {
    { client.recipient_summary(text) } -> std::same_as<std::optional<RecipientSummary>>;
    { client.submit_details(text, text, optional_text, optional_text) } -> std::same_as<TextResult>;
    { client.submit_value(text) } -> std::same_as<UnitResult>;
    { client.submit_pair(text, text) } -> std::same_as<UnitResult>;
    { client.save_note(text, text) } -> std::same_as<UnitResult>;
};

}  // namespace app
