#include "run/run.hpp"

#include <algorithm>
#include <iterator>
#include <memory>

#include "failure/crash_report.hpp"
#include "failure/fatal_signal.hpp"
#include "failure/test_state.hpp"
#include "output/held_output.hpp"
#include "run/outcome_rules.hpp"
#include "run/slow_tests.hpp"
#include "run/test_thread.hpp"
#include "run/worker_pool.hpp"

namespace verdict {
namespace {

using Clock = std::chrono::steady_clock;

class Runner final : public RunSteps {
  public:
    Runner(const RunSetup& setup, std::vector<TestDescriptor> tests)
        : setup_(setup),
          flags_(flags_of(*setup.options)),
          tests_(std::make_shared<const std::vector<TestDescriptor>>(std::move(tests))) {}

    // Runs tests_[first, last) with up to `threads` at once; false when
    // fail-fast ended the run early.
    bool run_range(std::size_t first, std::size_t last, std::size_t threads) {
        next_ = first;
        last_ = last;
        slow_ = SlowTests(setup_.slow_warning_after, threads);
        WorkerPool pool(flags_, *this, tests_);
        const bool completed = pool.run(threads);
        if (!completed) pool.abandon();
        return completed;
    }

    RunSummary& summary() { return summary_; }

    std::optional<Job> next() override {
        while (next_ < last_) {
            const std::size_t index = next_++;
            const TestDescriptor& test = (*tests_)[index];
            setup_.listener->test_start(test);
            if (ignored_by_run(*setup_.options, test)) {
                record(index,
                       TestResult{&test, {OutcomeKind::Ignored}, std::nullopt, {}, std::nullopt});
                continue;
            }
            slow_.started(index, Clock::now());
            return Job{index, &test};
        }
        return std::nullopt;
    }

    std::optional<Clock::time_point> next_warning() const override {
        if (!slow_.watching()) return std::nullopt;
        // A test that starts from now on is due no sooner: the main thread,
        // asleep until then, needs no wake-up when one starts.
        const Clock::time_point later = Clock::now() + slow_.after();
        return std::min(slow_.next_due().value_or(later), later);
    }

    void warn_overdue() override {
        slow_.warn_overdue(Clock::now(), [this](std::size_t index) {
            setup_.listener->timeout((*tests_)[index]);
        });
    }

    // Files the result; false when the run must stop.
    bool record(std::size_t index, TestResult result) override {
        slow_.finished(index);
        return file_result(setup_, summary_, std::move(result));
    }

  private:
    const RunSetup& setup_;
    RunFlags flags_;
    // Shared with the pool, whose workers may outlive the run (fail-fast).
    std::shared_ptr<const std::vector<TestDescriptor>> tests_;
    std::size_t next_ = 0;
    std::size_t last_ = 0;
    SlowTests slow_{setup_.slow_warning_after, 1};
    RunSummary summary_;
};

}  // namespace

bool ignored_by_run(const Options& options, const TestDescriptor& test) {
    return test.ignore || (!options.run_tests && !is_benchmark(test.body));
}

bool file_result(const RunSetup& setup, RunSummary& summary, TestResult result) {
    result.outcome = apply_time_limit(std::move(result.outcome), *result.test,
                                      setup.options->time_options, result.exec_time);
    // A crash later in the run shows the output of the failures before it.
    if (result.outcome.failed()) keep_failure_for_crash(result.test->name, result.output);
    const TestResult& heard = result;
    setup.listener->test_result(heard);
    summary.count(result.outcome.kind);
    return !(result.outcome.failed() && setup.options->fail_fast);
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
    setup.listener->run_start({total, setup.shuffle_seed});
    const std::size_t filtered_out = selection.filtered_out;
    RunOrder order = order_for_run(setup, std::move(selection));
    const std::size_t plain_count = order.plain_count;

    // With one test thread the pretty report may hold a test's name back.
    std::optional<OutputHolding> holding;
    if (setup.threads == 1) holding.emplace();
    Runner runner(setup, std::move(order.tests));
    runner.summary().total = total;
    runner.summary().filtered_out = filtered_out;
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
    ListingCounts counts;
    for (const TestDescriptor& test : selection.tests) {
        const ListedKind kind = is_benchmark(test.body) ? ListedKind::Benchmark : ListedKind::Test;
        listener.list_test(test, kind);
        (kind == ListedKind::Test ? counts.tests : counts.benchmarks) += 1;
        if (test.ignore) ++counts.ignored;
    }
    listener.list_end(counts);
}

}  // namespace verdict
