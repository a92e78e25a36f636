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

// A check evaluating an expression that may hold checks of its own (the
// throws checks), for as long as it does. A compiler that places a check
// inside a macro's arguments at the end of the enclosing invocation (clang)
// gives such a check `inner`, the position the enclosing check hands down.
class EvaluatingCheck {
  public:
    EvaluatingCheck(SourcePosition where, SourcePosition inner) noexcept;
    ~EvaluatingCheck();
    EvaluatingCheck(const EvaluatingCheck&) = delete;
    EvaluatingCheck& operator=(const EvaluatingCheck&) = delete;

  private:
    friend SourcePosition reported_position(SourcePosition where) noexcept;
    SourcePosition where_;
    SourcePosition inner_;
    const EvaluatingCheck* enclosing_;
};

// Where a failed check is reported: where the outermost check around it
// stands, when the compiler placed it at that check's end.
[[nodiscard]] SourcePosition reported_position(SourcePosition where) noexcept;

// The check an exception being handled left: the one entered and never
// left, since a check that throws does not reach its end. Forgotten after.
[[nodiscard]] std::optional<EscapedCheck> take_escaped_check() noexcept;

}  // namespace verdict
