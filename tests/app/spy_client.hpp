#pragma once

// A client double for the app layer's unit tests: answers every edit the same
// way and logs each call with its arguments copied out of the views.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dashboard_client.hpp"

namespace app_test {

struct SpyCall {
    std::string operation;
    std::vector<std::optional<std::string>> arguments;  // absent optional arguments stay absent

    bool operator==(const SpyCall&) const = default;

    friend void PrintTo(const SpyCall& call, std::ostream* out) {
        *out << call.operation << '(';
        const char* separator = "";
        for (const auto& argument : call.arguments) {
            *out << separator;
            separator = ", ";
            if (argument) {
                *out << '"' << *argument << '"';
            } else {
                *out << "absent";
            }
        }
        *out << ')';
    }
};

class SpyClient {
  public:
    // Absent: every edit succeeds. Present: every edit fails with this text.
    std::optional<std::string> error;
    // What a successful submit_details hands back; nobody may read it.
    std::string details_text = "details accepted as ref-77";

    [[nodiscard]] std::optional<app::RecipientSummary> recipient_summary(
        std::string_view recipient_id) const {
        record("recipient_summary", {std::string(recipient_id)});
        return std::nullopt;
    }

    [[nodiscard]] app::TextResult submit_details(std::string_view first, std::string_view second,
                                                 std::optional<std::string_view> third,
                                                 std::optional<std::string_view> fourth) const {
        record("submit_details",
               {std::string(first), std::string(second), copy(third), copy(fourth)});
        if (error) return std::unexpected(app::ClientError{*error});
        return details_text;
    }

    [[nodiscard]] app::UnitResult submit_value(std::string_view value) const {
        record("submit_value", {std::string(value)});
        return unit_result();
    }

    [[nodiscard]] app::UnitResult submit_pair(std::string_view first,
                                              std::string_view second) const {
        record("submit_pair", {std::string(first), std::string(second)});
        return unit_result();
    }

    [[nodiscard]] app::UnitResult save_note(std::string_view package_id,
                                            std::string_view note) const {
        record("save_note", {std::string(package_id), std::string(note)});
        return unit_result();
    }

    [[nodiscard]] const std::vector<SpyCall>& calls() const { return calls_; }

  private:
    static std::optional<std::string> copy(std::optional<std::string_view> text) {
        if (!text) return std::nullopt;
        return std::string(*text);
    }

    void record(std::string operation, std::vector<std::optional<std::string>> arguments) const {
        calls_.push_back(SpyCall{std::move(operation), std::move(arguments)});
    }

    [[nodiscard]] app::UnitResult unit_result() const {
        if (error) return std::unexpected(app::ClientError{*error});
        return {};
    }

    // Calls arrive through a const reference.
    mutable std::vector<SpyCall> calls_;
};

}  // namespace app_test
