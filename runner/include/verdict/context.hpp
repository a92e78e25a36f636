#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// Context that every failure on the calling thread shows while it is in
// scope, outermost first, after the failure's own text:
//
//   VERDICT_SCOPED_TRACE("text")   the text, with the trace's position
//   VERDICT_INFO("text")           the text
//   VERDICT_CAPTURE(a, b)          "a := " and a's value, "b := " and b's
//
// Each lasts to the end of its block. The text is taken when the line runs,
// and captured values are printed then (verdict::Debug), not at the failure.

#include <initializer_list>
#include <string>
#include <string_view>

#include "verdict/debug.hpp"
#include "verdict/source_position.hpp"

namespace verdict {

// One entry of the calling thread's context, while it lives.
class ScopedContext {
  public:
    explicit ScopedContext(std::string text) noexcept;
    ~ScopedContext();
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;

    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] const ScopedContext* outer() const { return outer_; }

  private:
    std::string text_;
    const ScopedContext* outer_;
};

namespace detail {

[[nodiscard]] std::string trace_text(SourcePosition where, std::string_view text);
// `names` is the macro's argument text, one name for each value.
[[nodiscard]] std::string captured_text(const char* names, std::initializer_list<Shown> values);

template <class... T>
[[nodiscard]] std::string captured(const char* names, const T&... values) {
    return captured_text(names, {shown(values)...});
}

}  // namespace detail

}  // namespace verdict

#define VERDICT_DETAIL_JOIN2(a, b) a##b
#define VERDICT_DETAIL_JOIN(a, b) VERDICT_DETAIL_JOIN2(a, b)
#define VERDICT_DETAIL_CONTEXT(text) \
    const ::verdict::ScopedContext VERDICT_DETAIL_JOIN(verdict_context_, __LINE__)(text)
#define VERDICT_DETAIL_TRACED(...) (__VA_ARGS__)))
#define VERDICT_SCOPED_TRACE                                                        \
    const ::verdict::ScopedContext VERDICT_DETAIL_JOIN(verdict_context_, __LINE__)( \
        ::verdict::detail::trace_text(VERDICT_HERE, VERDICT_DETAIL_TRACED
#define VERDICT_INFO(...) VERDICT_DETAIL_CONTEXT(std::string(__VA_ARGS__))
#define VERDICT_CAPTURE(...) \
    VERDICT_DETAIL_CONTEXT(::verdict::detail::captured(#__VA_ARGS__, __VA_ARGS__))

#endif  // VERDICT_CXX20
