#pragma once

#include <optional>

#include "verdict/source_position.hpp"

namespace verdict {

// The check whose arguments the calling thread is evaluating: its position
// and its text as written ("VERDICT_CHECK(...)").
struct EscapedCheck {
    SourcePosition where;
    const char* text;
};

void enter_checked_site(SourcePosition where, const char* text) noexcept;
void leave_checked_site() noexcept;

// The check an exception being handled left: the one entered and never
// left, since a check that throws does not reach its end. Forgotten after.
[[nodiscard]] std::optional<EscapedCheck> take_escaped_check() noexcept;

}  // namespace verdict
