#include "failure/escaped_check.hpp"

#include <utility>

namespace verdict {
namespace {

thread_local std::optional<EscapedCheck> entered;

}  // namespace

void enter_checked_site(SourcePosition where, const char* text) noexcept {
    entered = EscapedCheck{where, text};
}

void leave_checked_site() noexcept {
    entered.reset();
}

std::optional<EscapedCheck> take_escaped_check() noexcept {
    return std::exchange(entered, std::nullopt);
}

}  // namespace verdict
