#include "failure/escaped_check.hpp"

#include <utility>

namespace verdict {
namespace {

// An exception passes through every check it leaves, innermost first: the
// innermost is the one it came from.
thread_local std::optional<EscapedCheck> escaped;

}  // namespace

void note_escaped_check(SourcePosition where, const char* text) noexcept {
    if (!escaped) escaped = EscapedCheck{where, text};
}

std::optional<EscapedCheck> take_escaped_check() noexcept {
    return std::exchange(escaped, std::nullopt);
}

}  // namespace verdict
