/*
 * Maps the expected-style result of a client call to a DispatchOutcome: success drops the value,
 * while an error keeps its text and is flagged as a conflict when that text says so.
 */
#include "app/commands.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace app {
namespace {

DispatchOutcome failure(ClientError error) {
    // Computed before the text is moved out on the next line.
    const bool conflict = is_conflict(error.text);
    return DispatchOutcome{
        .success = false, .message = std::move(error.text), .conflict = conflict};
}

DispatchOutcome success() {
    return DispatchOutcome{.success = true, .message = std::nullopt, .conflict = false};
}

}  // namespace

bool is_conflict(std::string_view error_text) noexcept {
    return error_text.find("conflict") != std::string_view::npos;
}

template <class Value>
DispatchOutcome outcome_of(std::expected<Value, ClientError> result) {
    if (result) return success();
    return failure(std::move(result.error()));
}
// The template body lives in this file, so each result type needs its instantiation here to link
// elsewhere.
template DispatchOutcome outcome_of(UnitResult result);
template DispatchOutcome outcome_of(TextResult result);

std::optional<std::string_view> optional_view(const std::optional<std::string>& text) noexcept {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

}  // namespace app
