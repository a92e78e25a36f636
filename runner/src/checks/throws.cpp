/*
 * Runs an expression for a check on what it throws, and reports a failure if the outcome is not
 * the expected one. Each entry point goes through evaluate, whose handler calls back to record the
 * exception, then asks a text builder for a message. fail_with is reached only when a message
 * comes back.
 */
#include <optional>
#include <string>
#include <string_view>

#include "checks/failure_texts.hpp"
#include "failure/escaped_check.hpp"
#include "verdict/check.hpp"
#include "verdict/throws.hpp"

namespace verdict::detail {
namespace {

// Evaluates the expression and hands anything it throws to `caught`, inside
// the handler; a failed check inside the expression passes through.
template <class Caught>
void evaluate(SourcePosition where, Evaluation evaluation, Caught&& caught) {
    // Lives until evaluate returns, so it spans the handler and `caught` as well as the
    // expression.
    const EvaluatingCheck evaluating(where, evaluation.inner);
    try {
        evaluation.evaluate(evaluation.context);
    } catch (const EndTest&) {
        // Must stand before catch (...), which would otherwise record a failed check as the
        // exception under test.
        throw;
    } catch (...) {
        // The callbacks are given no exception, so they have to run while this handler still holds
        // it.
        caught();
    }
}

void check_thrown_with(Then then, SourcePosition where, const char* expression, const char* type,
                       Evaluation evaluation, Thrown (*classify)(),
                       const std::optional<std::string_view>& what) {
    // Keeps its default value when nothing is thrown, since `caught` then never runs.
    Thrown thrown;
    evaluate(where, evaluation, [&] { thrown = classify(); });
    if (auto text = throws_failure(expression, type, thrown, what)) fail_with(then, where, *text);
}

}  // namespace

void check_thrown(Then then, SourcePosition where, const char* expression, const char* type,
                  Evaluation evaluation, Thrown (*classify)()) {
    check_thrown_with(then, where, expression, type, evaluation, classify, std::nullopt);
}

void check_thrown(Then then, SourcePosition where, const char* expression, const char* type,
                  Evaluation evaluation, Thrown (*classify)(), std::string_view what) {
    check_thrown_with(then, where, expression, type, evaluation, classify, what);
}

void check_throws_any(Then then, SourcePosition where, bool throw_expected, const char* expression,
                      Evaluation evaluation) {
    // Stays nullopt when the expression throws nothing.
    std::optional<std::string> thrown;
    evaluate(where, evaluation, [&] { thrown = current_exception_text(); });
    if (auto text = throws_any_failure(expression, throw_expected, thrown))
        fail_with(then, where, *text);
}

}  // namespace verdict::detail
