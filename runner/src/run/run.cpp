#include "run/run.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <memory>

#include "failure/crash_report.hpp"
#include "failure/fatal_signal.hpp"
#include "failure/test_state.hpp"
#include "run/outcome.hpp"
#include "run/test_thread.hpp"
#include "run/worker_pool.hpp"

namespace verdict {
namespace {

using Clock = std::chrono::steady_clock;

struct Running {
    std::size_t index;
    Clock::time_point deadline;
    bool warned = false;
};

void add_to_state(RunState& state, const Options& options, TestResult result, bool keep_output) {
    CapturedTest entry{result.test, std::move(result.output)};
    switch (result.outcome.kind) {
        case OutcomeKind::Passed:
            ++state.passed;
            if (!options.show_output) entry.output.clear();
            state.successes.push_back(std::move(entry));
            break;
        case OutcomeKind::Failed:
            ++state.failed;
            state.failures.push_back(std::move(entry));
            break;
        case OutcomeKind::FailedWithNote:
            ++state.failed;
            if (keep_output) entry.output.append("note: " + result.outcome.note);
            state.failures.push_back(std::move(entry));
            break;
        case OutcomeKind::Ignored:
            ++state.ignored;
            state.ignores.push_back(std::move(entry));
            break;
        case OutcomeKind::TimeFailed:
            ++state.failed;
            state.time_failures.push_back(std::move(entry));
            break;
        case OutcomeKind::Bench:
            ++state.measured;
            break;
    }
}

class Runner final : public RunSteps {
  public:
    Runner(const RunSetup& setup, std::vector<TestDescriptor> tests)
        : setup_(setup), flags_(flags_of(*setup.options)), tests_(std::move(tests)) {}

    // Runs tests_[first, last) with up to `threads` at once; false when
    // fail-fast ended the run early.
    bool run_range(std::size_t first, std::size_t last, std::size_t threads) {
        next_ = first;
        last_ = last;
        warn_ = threads > 1;
        WorkerPool pool(flags_, *this);
        const bool completed = pool.run(threads);
        if (!completed) pool.abandon();
        return completed;
    }

    RunState& state() { return state_; }

    std::optional<Job> next() override {
        while (next_ < last_) {
            const std::size_t index = next_++;
            const TestDescriptor& test = tests_[index];
            setup_.formatter->test_start(test);
            if (skipped(test)) {
                record(index, TestResult{&test, {OutcomeKind::Ignored}, std::nullopt, {}});
                continue;
            }
            running_.push_back({index, Clock::now() + slow_test_warning_delay, !warn_});
            return Job{index, test};
        }
        return std::nullopt;
    }

    std::optional<Clock::time_point> next_warning() const override {
        std::optional<Clock::time_point> earliest;
        for (const Running& running : running_) {
            if (!running.warned && (!earliest || running.deadline < *earliest))
                earliest = running.deadline;
        }
        return earliest;
    }

    void warn_overdue() override {
        const auto now = Clock::now();
        for (Running& running : running_) {
            if (running.warned || running.deadline > now) continue;
            running.warned = true;
            setup_.formatter->timeout(tests_[running.index]);
        }
    }

    // Fires the result event and records the outcome; false when the run must stop.
    bool record(std::size_t index, TestResult result) override {
        finish(index);
        result.test = &tests_[index];
        const bool failed = file_result(setup_, state_, std::move(result));
        return !(failed && setup_.options->fail_fast);
    }

  private:
    bool skipped(const TestDescriptor& test) const {
        return test.ignore || (!setup_.options->run_tests && !is_benchmark(test.body));
    }

    void finish(std::size_t index) {
        for (auto it = running_.begin(); it != running_.end(); ++it) {
            if (it->index == index) {
                running_.erase(it);
                return;
            }
        }
    }

    const RunSetup& setup_;
    RunFlags flags_;
    std::vector<TestDescriptor> tests_;
    std::size_t next_ = 0;
    std::size_t last_ = 0;
    bool warn_ = false;
    std::deque<Running> running_;
    RunState state_;
};

}  // namespace

bool file_result(const RunSetup& setup, RunState& state, TestResult result) {
    result.outcome = apply_time_limit(std::move(result.outcome), *result.test,
                                      setup.options->time_options, result.exec_time);
    // Before a format may take the output: a crash later shows it.
    if (result.outcome.failed()) keep_failure_for_crash(result.test->name, result.output);
    setup.formatter->test_result(result, state);
    const bool failed = result.outcome.failed();
    // Output nobody will show is released at once: it may be large.
    const bool keep_output = setup.formatter->shows_captured_output();
    if (!keep_output) result.output.clear();
    add_to_state(state, *setup.options, std::move(result), keep_output);
    state.run_time =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - setup.started);
    return failed;
}

RunOrder order_for_run(const RunSetup& setup, Selection selection) {
    // Plain tests first, in their order (shuffled when asked); benchmarks
    // last. The selection's list is reused: a run may hold many tests.
    RunOrder order;
    order.tests = std::move(selection.tests);
    std::vector<TestDescriptor> benches;
    if (setup.options->run_benchmarks) {
        const auto bench = [](const TestDescriptor& test) { return is_benchmark(test.body); };
        std::copy_if(order.tests.begin(), order.tests.end(), std::back_inserter(benches), bench);
        std::erase_if(order.tests, bench);
    }
    if (setup.shuffle_seed) shuffle_tests(order.tests, *setup.shuffle_seed);
    order.plain_count = order.tests.size();
    order.tests.insert(order.tests.end(), benches.begin(), benches.end());
    return order;
}

bool run_tests(const RunSetup& setup, Selection selection) {
    const std::size_t total = selection.tests.size();
    const RunUnderWay under_way;
    setup.formatter->run_start(total, setup.shuffle_seed);
    const std::size_t filtered_out = selection.filtered_out;
    RunOrder order = order_for_run(setup, std::move(selection));
    const std::size_t plain_count = order.plain_count;

    Runner runner(setup, std::move(order.tests));
    runner.state().total = total;
    runner.state().filtered_out = filtered_out;
    if (runner.run_range(0, plain_count, setup.threads)) {
        runner.run_range(plain_count, total, 1);
    }
    RunState& state = runner.state();
    state.stray_failures = stray_failure_count();
    state.run_time =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - setup.started);
    setup.formatter->run_end(state);
    return state.failed == 0;
}

void list_tests(Formatter& formatter, const Selection& selection) {
    formatter.list_start();
    std::size_t tests = 0;
    std::size_t benchmarks = 0;
    std::size_t ignored = 0;
    for (const TestDescriptor& test : selection.tests) {
        const ListedKind kind = is_benchmark(test.body) ? ListedKind::Benchmark : ListedKind::Test;
        formatter.list_test(test, kind);
        (kind == ListedKind::Test ? tests : benchmarks) += 1;
        if (test.ignore) ++ignored;
    }
    formatter.list_end(tests, benchmarks, ignored);
}

}  // namespace verdict
