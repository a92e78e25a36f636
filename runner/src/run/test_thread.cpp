#include "run/test_thread.hpp"

#include <new>
#include <variant>

#include "failure/report.hpp"
#include "failure/test_state.hpp"
#include "run/outcome.hpp"
#include "run/test_guard.hpp"

namespace verdict {
namespace {

using Clock = std::chrono::steady_clock;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

ReportPosition position_of(const TestDescriptor& test) {
    return {test.source_path, test.start_line, test.start_col};
}

// Runs the body; every way it ends is marked in `state`, which a `catch (...)`
// in the body cannot undo.
void run_body(const TestDescriptor& test, Bencher& bencher, TestState& state) {
    try {
        BodyResult result =
            std::visit(Overloaded{
                           [](TestFn fn) { return fn(); },
                           [&](BenchFn bench) {
                               bench(bencher);
                               return BodyResult::success();
                           },
                           [](const BoundBody& bound) { return bound.fn(bound.context); },
                       },
                       test.body);
        if (result.ok()) return;
        state.mark_failed(*result.failure);
        report_failure(*result.failure, position_of(test));
    } catch (...) {
        record_current_exception(position_of(test));
    }
}

BodyEnd end_of(const TestState& state) {
    if (!state.failed()) return {};
    return {true, state.payload_text(), state.payload_type()};
}

}  // namespace

TestResult run_test(const TestDescriptor& test, const RunFlags& flags) {
    TestResult result{&test, {}, std::nullopt, {}};
    const bool measure = flags.bench_as_bench && is_benchmark(test.body);
    Bencher bencher(measure ? Bencher::Mode::Measure : Bencher::Mode::Once);
    const auto start = Clock::now();
    TestState state(flags.capture ? &result.output : nullptr, position_of(test));
    {
        const TestGuard guard(test, flags.capture);
        const ScopedTestState working(state);
        run_body(test, bencher, state);
    }
    const BodyEnd end = end_of(state);
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
    if (measure && !end.failed) {
        result.outcome = {OutcomeKind::Bench, {}, bencher.summary()};
        return result;
    }
    if (flags.timed) result.exec_time = elapsed;
    try {
        result.outcome = determine_outcome(test, end);
    } catch (const std::bad_alloc&) {
        result.outcome = {OutcomeKind::Failed};
    }
    if (auto reason = state.skip_reason(); reason && !end.failed) {
        result.outcome = {OutcomeKind::Ignored, std::move(*reason)};
        result.exec_time.reset();
    }
    return result;
}

RunFlags flags_of(const Options& options) {
    return {!options.nocapture, options.time_options.has_value(), options.run_benchmarks};
}

}  // namespace verdict
