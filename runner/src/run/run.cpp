#include "run/run.hpp"

#include <deque>
#include <memory>

#include "failure/crash_report.hpp"
#include "failure/fatal_signal.hpp"
#include "failure/test_state.hpp"
#include "run/outcome_rules.hpp"
#include "run/result_channel.hpp"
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

class Runner {
  public:
    Runner(const RunSetup& setup, std::vector<TestDescriptor> tests)
        : setup_(setup), flags_(flags_of(*setup.options)), tests_(std::move(tests)) {}

    // Runs tests_[first, last) with up to `threads` at once; false when
    // fail-fast ended the run early.
    bool run_range(std::size_t first, std::size_t last, std::size_t threads) {
        WorkerPool pool(threads, flags_, channel_);
        pool_ = &pool;
        const bool completed = run_all(first, last, threads);
        if (!completed) pool.abandon();
        pool_ = nullptr;
        return completed;
    }

    RunSummary& summary() { return summary_; }

  private:
    bool run_all(std::size_t first, std::size_t last, std::size_t threads) {
        std::size_t next = first;
        while (next < last || !running_.empty()) {
            while (next < last && running_.size() < threads) start(next++, threads > 1);
            if (running_.empty()) continue;
            auto item = channel_->pop(threads > 1 ? earliest_deadline() : std::nullopt,
                                      pool_->result_spin());
            if (!item) {
                warn_overdue();
                continue;
            }
            finish(item->first);
            if (!record(std::move(item->second))) return false;
        }
        return true;
    }

    bool skipped(const TestDescriptor& test) const {
        return test.ignore || (!setup_.options->run_tests && !is_benchmark(test.body));
    }

    void start(std::size_t index, bool warn) {
        const TestDescriptor& test = tests_[index];
        setup_.listener->test_start(test);
        running_.push_back({index, Clock::now() + slow_test_warning_delay, !warn});
        if (skipped(test)) {
            channel_->push(index, TestResult{&test, {OutcomeKind::Ignored}, std::nullopt, {}});
        } else if (!pool_->submit(index, test)) {
            // The system is short of threads for now: run it here instead.
            channel_->push(index, run_test(test, flags_));
        }
    }

    std::optional<Clock::time_point> earliest_deadline() const {
        std::optional<Clock::time_point> earliest;
        for (const Running& running : running_) {
            if (!running.warned && (!earliest || running.deadline < *earliest))
                earliest = running.deadline;
        }
        return earliest;
    }

    void warn_overdue() {
        const auto now = Clock::now();
        for (Running& running : running_) {
            if (running.warned || running.deadline > now) continue;
            running.warned = true;
            setup_.listener->timeout(tests_[running.index]);
        }
    }

    void finish(std::size_t index) {
        pool_->finished(index);
        for (auto it = running_.begin(); it != running_.end(); ++it) {
            if (it->index == index) {
                running_.erase(it);
                return;
            }
        }
    }

    // Files the result; false when the run must stop.
    bool record(TestResult result) {
        const bool failed = file_result(setup_, summary_, std::move(result));
        return !(failed && setup_.options->fail_fast);
    }

    const RunSetup& setup_;
    RunFlags flags_;
    std::vector<TestDescriptor> tests_;
    std::shared_ptr<ResultChannel> channel_ = std::make_shared<ResultChannel>();
    WorkerPool* pool_ = nullptr;
    std::deque<Running> running_;
    RunSummary summary_;
};

}  // namespace

bool file_result(const RunSetup& setup, RunSummary& summary, TestResult result) {
    result.outcome = apply_time_limit(std::move(result.outcome), *result.test,
                                      setup.options->time_options, result.exec_time);
    // A crash later in the run shows the output of the failures before it.
    if (result.outcome.failed()) keep_failure_for_crash(result.test->name, result.output);
    const TestResult& heard = result;
    setup.listener->test_result(heard);
    summary.count(result.outcome.kind);
    summary.run_time =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - setup.started);
    return result.outcome.failed();
}

bool run_tests(const RunSetup& setup, Selection selection) {
    const Options& options = *setup.options;
    const std::size_t total = selection.tests.size();
    const RunUnderWay under_way;
    setup.listener->run_start(total, setup.shuffle_seed);

    // Plain tests first, in their order (shuffled when asked); benchmarks last.
    std::vector<TestDescriptor> plain;
    std::vector<TestDescriptor> benches;
    plain.reserve(total);
    for (TestDescriptor& test : selection.tests) {
        (options.run_benchmarks && is_benchmark(test.body) ? benches : plain).push_back(test);
    }
    if (setup.shuffle_seed) shuffle_tests(plain, *setup.shuffle_seed);
    const std::size_t plain_count = plain.size();
    plain.insert(plain.end(), benches.begin(), benches.end());

    Runner runner(setup, std::move(plain));
    runner.summary().total = total;
    runner.summary().filtered_out = selection.filtered_out;
    if (runner.run_range(0, plain_count, setup.threads)) {
        runner.run_range(plain_count, total, 1);
    }
    RunSummary& summary = runner.summary();
    summary.stray_failures = stray_failure_count();
    summary.run_time =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - setup.started);
    setup.listener->run_end(summary);
    return summary.failed == 0;
}

void list_tests(Listener& listener, const Selection& selection) {
    listener.list_start();
    std::size_t tests = 0;
    std::size_t benchmarks = 0;
    std::size_t ignored = 0;
    for (const TestDescriptor& test : selection.tests) {
        const ListedKind kind = is_benchmark(test.body) ? ListedKind::Benchmark : ListedKind::Test;
        listener.list_test(test, kind);
        (kind == ListedKind::Test ? tests : benchmarks) += 1;
        if (test.ignore) ++ignored;
    }
    listener.list_end(tests, benchmarks, ignored);
}

}  // namespace verdict
