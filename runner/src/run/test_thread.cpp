/*
 * Runs one test on the calling thread and turns whichever way it ends into a single result. The
 * body, run between two listener hooks, leaves its marks in the test state, and the outcome is
 * worked out from those marks afterwards. So the normal return and the give-up path, where the
 * thread's stack never unwinds, build their result by the same step. On both, the guard around the
 * test ends before that step.
 */
#include "run/test_thread.hpp"

#include <new>
#include <variant>

#include "events/public_listener.hpp"
#include "failure/memory_reserve.hpp"
#include "failure/report.hpp"
#include "failure/terminate.hpp"
#include "failure/test_state.hpp"
#include "run/outcome_rules.hpp"
#include "run/test_guard.hpp"

namespace verdict {
namespace {

using Clock = std::chrono::steady_clock;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// clang 16 deduces no aggregate's arguments without a guide.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

SourcePosition position_of(const TestDescriptor& test) {
    return {test.source_path.data(), static_cast<std::uint32_t>(test.start_line),
            static_cast<std::uint32_t>(test.start_col)};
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
        // A child process that the body forked, and that returned from it too, ends here with the
        // body's verdict instead of going on to report a second result.
        if (in_forked_child()) leave_forked_child(!result.ok());
        if (result.ok()) return;
        state.mark_failed_at(*result.failure, position_of(test));
        report_failure(*result.failure, position_of(test));
    } catch (...) {
        record_current_exception(position_of(test));
    }
}

BodyEnd end_of(const TestState& state) {
    if (!state.failed()) return {};
    return {true, state.payload_text(), state.payload_type()};
}

// One test's run on the calling thread: what it needs and what it found.
class TestRun {
  public:
    TestRun(const TestDescriptor& test, const RunFlags& flags, CaptureSpill* spill)
        : test_(test),
          flags_(flags),
          measure_(flags.bench_as_bench && is_benchmark(test.body)),
          bencher_(measure_ ? Bencher::Mode::Measure : Bencher::Mode::Once),
          state_(flags.capture ? &result_.output : nullptr, position_of(test), test.name, spill) {}

    // A hook that throws is recorded as a failure and goes no further: the body still runs after a
    // failing start hook, and the end hook after a failing body.
    void body() {
        tell_listeners(&tell_test_start_for_worker);
        run_body(test_, bencher_, state_);
        tell_listeners(&tell_test_end);
    }
    [[nodiscard]] TestState& state() { return state_; }
    [[nodiscard]] const TestDescriptor& test() const { return test_; }
    [[nodiscard]] std::chrono::nanoseconds since_start() const { return Clock::now() - start_; }

    // The result, once the body has ended whichever way.
    [[nodiscard]] TestResult finish() {
        const BodyEnd end = end_of(state_);
        const std::chrono::nanoseconds elapsed = since_start();
        result_.duration = elapsed;
        if (end.failed) result_.failure = state_.first_failure();
        // A benchmark measured without failure is done here: it gets a duration but no
        // `exec_time`, and neither the outcome rules nor a skip apply. A failed one goes on like a
        // plain test.
        if (measure_ && !end.failed) {
            result_.outcome = {OutcomeKind::Bench, {}, bencher_.summary()};
            return std::move(result_);
        }
        if (flags_.timed) result_.exec_time = elapsed;
        try {
            result_.outcome = determine_outcome(test_, end);
        } catch (const std::bad_alloc&) {
            // With no memory left to work out the outcome, the test counts as failed, without a
            // message, even if its body passed.
            result_.outcome = {OutcomeKind::Failed};
        }
        // A skip counts only when nothing failed; otherwise the outcome above stands. It clears
        // both times: a timed test skipped after 5 ms reports neither.
        if (auto reason = state_.skip_reason(); reason && !end.failed) {
            result_.outcome = {OutcomeKind::Ignored, std::move(*reason)};
            result_.exec_time.reset();
            result_.duration.reset();
        }
        return std::move(result_);
    }

  private:
    // A listener's hook on the test's thread may fail the test, as a check
    // in the body would.
    void tell_listeners(void (*tell)(const TestDescriptor&)) {
        try {
            tell(test_);
        } catch (...) {
            record_current_exception(position_of(test_));
        }
    }

    const TestDescriptor& test_;
    RunFlags flags_;
    // Must stay above `state_`, which is built with a pointer to `result_.output`; likewise
    // `measure_` must precede `bencher_`. That pointer also means a TestRun cannot be copied or
    // moved to another place.
    TestResult result_{&test_, {}, std::nullopt, {}, std::nullopt};
    bool measure_;
    Bencher bencher_;
    Clock::time_point start_ = Clock::now();
    TestState state_;
};

// What the thread hands over when its test is given up (see run_test).
struct GiveUp {
    TestRun& run;
    TestGuard& guard;
    ResultSink& sink;

    static void hand_over(void* context) noexcept {
        auto& give_up = *static_cast<GiveUp*>(context);
        // Ended by hand, since the guard's destructor does not run on a stack that is left as it
        // stands.
        give_up.guard.end();
        try {
            give_up.sink.deliver(give_up.run.finish());
        } catch (const std::bad_alloc&) {
            // finish() may itself run out of memory, and an exception leaving this noexcept
            // function would end the process. The sink still gets a result, with the duration but
            // no failure details.
            give_up.sink.deliver(TestResult{&give_up.run.test(),
                                            {OutcomeKind::Failed},
                                            std::nullopt,
                                            {},
                                            give_up.run.since_start()});
        }
    }
};

}  // namespace

TestResult run_test(const TestDescriptor& test, const RunFlags& flags, ResultSink* give_up_to,
                    CaptureSpill* spill) {
    hold_memory_reserve();
    TestRun run(test, flags, spill);
    {
        // These locals go in reverse order: the give-up point first, while all that its context
        // refers to still exists, and the guard last.
        TestGuard guard(test, flags.capture);
        const ScopedTestState working(run.state());
        std::optional<GiveUp> give_up;
        std::optional<GiveUpPoint> point;
        if (give_up_to != nullptr) {
            give_up.emplace(GiveUp{run, guard, *give_up_to});
            point.emplace(&GiveUp::hand_over, &*give_up);
        }
        run.body();
    }
    return run.finish();
}

RunFlags flags_of(const Options& options) {
    return {!options.nocapture, options.time_options.has_value(), options.run_benchmarks};
}

}  // namespace verdict
