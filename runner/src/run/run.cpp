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
        result.outcome = apply_time_limit(std::move(result.outcome), *result.test,
                                          setup_.options->time_options, result.exec_time);
        // Before a format may take the output: a crash later shows it.
        if (result.outcome.failed()) keep_failure_for_crash(result.test->name, result.output);
        setup_.formatter->test_result(result, state_);
        const bool failed = result.outcome.failed();
        // Output nobody will show is released at once: it may be large.
        const bool keep_output = setup_.formatter->shows_captured_output();
        if (!keep_output) result.output.clear();
        add_to_state(std::move(result), keep_output);
        state_.run_time =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - setup_.started);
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

    void add_to_state(TestResult result, bool keep_output) {
        CapturedTest entry{result.test, std::move(result.output)};
        switch (result.outcome.kind) {
            case OutcomeKind::Passed:
                ++state_.passed;
                if (!setup_.options->show_output) entry.output.clear();
                state_.successes.push_back(std::move(entry));
                break;
            case OutcomeKind::Failed:
                ++state_.failed;
                state_.failures.push_back(std::move(entry));
                break;
            case OutcomeKind::FailedWithNote:
                ++state_.failed;
                if (keep_output) entry.output.append("note: " + result.outcome.note);
                state_.failures.push_back(std::move(entry));
                break;
            case OutcomeKind::Ignored:
                ++state_.ignored;
                state_.ignores.push_back(std::move(entry));
                break;
            case OutcomeKind::TimeFailed:
                ++state_.failed;
                state_.time_failures.push_back(std::move(entry));
                break;
            case OutcomeKind::Bench:
                ++state_.measured;
                break;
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

bool run_tests(const RunSetup& setup, Selection selection) {
    const Options& options = *setup.options;
    const std::size_t total = selection.tests.size();
    const RunUnderWay under_way;
    setup.formatter->run_start(total, setup.shuffle_seed);

    // Plain tests first, in their order (shuffled when asked); benchmarks
    // last. The selection's list is reused: a run may hold many tests.
    std::vector<TestDescriptor> plain = std::move(selection.tests);
    std::vector<TestDescriptor> benches;
    if (options.run_benchmarks) {
        const auto bench = [](const TestDescriptor& test) { return is_benchmark(test.body); };
        std::copy_if(plain.begin(), plain.end(), std::back_inserter(benches), bench);
        std::erase_if(plain, bench);
    }
    if (setup.shuffle_seed) shuffle_tests(plain, *setup.shuffle_seed);
    const std::size_t plain_count = plain.size();
    plain.insert(plain.end(), benches.begin(), benches.end());

    Runner runner(setup, std::move(plain));
    runner.state().total = total;
    runner.state().filtered_out = selection.filtered_out;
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
