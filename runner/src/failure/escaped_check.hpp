#pragma once

#include <optional>

#include "verdict/source_position.hpp"

namespace verdict {

// The check whose arguments an exception left on the calling thread: its
// position and its text as written ("VERDICT_CHECK(...)").
struct EscapedCheck {
    SourcePosition where;
    const char* text;
};

void note_escaped_check(SourcePosition where, const char* text) noexcept;

// The check the exception being handled left, once; forgotten after.
[[nodiscard]] std::optional<EscapedCheck> take_escaped_check() noexcept;

}  // namespace verdict
