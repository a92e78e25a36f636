#pragma once

// Edits leave a dashboard row as one command; dispatch sends it to the client
// and classifies the result.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/dashboard_client.hpp"

namespace app {

struct SubmitDetails {
    std::string recipient_id;
    std::string first;
    std::string second;
    std::optional<std::string> third;
    std::optional<std::string> fourth;
};

struct SubmitValue {
    std::string recipient_id;
    std::string value;
};

struct SubmitPair {
    std::string first;
    std::string second;
};

struct SaveNote {
    std::string recipient_id;
    std::string package_id;
    std::string note;
};

using DashboardCommand = std::variant<SubmitDetails, SubmitValue, SubmitPair, SaveNote>;

// success true: message absent, conflict false. success false: message holds
// the client's error text exactly, possibly empty.
struct DispatchOutcome {
    bool success = false;
    std::optional<std::string> message;
    bool conflict = false;
};

// Case-sensitive, anywhere in the text, inside longer words too.
[[nodiscard]] bool is_conflict(std::string_view error_text) noexcept;

// A successful submit_details text is dropped unread: no caller relies on it.
// One template for both results: an overload set of the two would have
// libc++ 16 test whether one converts to the other, which it cannot do for
// std::expected<void, E>.
template <class Value>
[[nodiscard]] DispatchOutcome outcome_of(std::expected<Value, ClientError> result);

// Absent stays absent; a present empty text stays a present empty view.
[[nodiscard]] std::optional<std::string_view> optional_view(
    const std::optional<std::string>& text) noexcept;

template <DashboardClient Client>
class CommandDispatcher {
  public:
    explicit CommandDispatcher(const Client& target) noexcept : client(target) {}
    // A temporary client would be gone before the first dispatch.
    explicit CommandDispatcher(const Client&&) = delete;

    [[nodiscard]] DispatchOutcome dispatch_command(DashboardCommand command) const {
        // A by-value parameter may outlive the call until the end of the
        // caller's expression; moving it into a local releases every text,
        // recipient_id included, before we return.
        const DashboardCommand owned = std::move(command);
        // this->: clang 16 counts no use of the capture in an unqualified call.
        return std::visit([this](const auto& edit) { return this->send(edit); }, owned);
    }

  private:
    DispatchOutcome send(const SubmitDetails& edit) const {
        return outcome_of(client.get().submit_details(
            edit.first, edit.second, optional_view(edit.third), optional_view(edit.fourth)));
    }
    DispatchOutcome send(const SubmitValue& edit) const {
        return outcome_of(client.get().submit_value(edit.value));
    }
    DispatchOutcome send(const SubmitPair& edit) const {
        return outcome_of(client.get().submit_pair(edit.first, edit.second));
    }
    DispatchOutcome send(const SaveNote& edit) const {
        return outcome_of(client.get().save_note(edit.package_id, edit.note));
    }

    // Non-owning: the client must outlive the dispatcher.
    std::reference_wrapper<const Client> client;
};

}  // namespace app
