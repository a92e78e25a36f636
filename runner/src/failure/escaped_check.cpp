#include "failure/escaped_check.hpp"

#include <cstring>
#include <utility>

namespace verdict {
namespace {

thread_local std::optional<EscapedCheck> entered;
thread_local const EvaluatingCheck* evaluating = nullptr;

bool same(SourcePosition a, SourcePosition b) noexcept {
    return a.line == b.line && a.column == b.column && std::strcmp(a.file, b.file) == 0;
}

}  // namespace

void enter_checked_site(SourcePosition where, const char* text) noexcept {
    entered = EscapedCheck{where, text};
}

void leave_checked_site() noexcept {
    entered.reset();
}

EvaluatingCheck::EvaluatingCheck(SourcePosition where, SourcePosition inner) noexcept
    : where_(where), inner_(inner), enclosing_(evaluating) {
    evaluating = this;
}

EvaluatingCheck::~EvaluatingCheck() {
    evaluating = enclosing_;
}

SourcePosition reported_position(SourcePosition where) noexcept {
    // Innermost first: a nested check's own position may be the end of the
    // outermost, which the next one out maps again.
    for (const EvaluatingCheck* check = evaluating; check != nullptr; check = check->enclosing_) {
        if (same(where, check->inner_)) where = check->where_;
    }
    return where;
}

std::optional<EscapedCheck> take_escaped_check() noexcept {
    return std::exchange(entered, std::nullopt);
}

}  // namespace verdict
