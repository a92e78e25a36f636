#include "events/public_listener.hpp"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture.hpp"
#include "events/kept_results.hpp"
#include "failure/test_state.hpp"
#include "immortal.hpp"
#include "verdict/check.hpp"
#include "verdict/listener.hpp"

namespace verdict {
namespace {

// The listeners main added and the results of the last run: process-wide,
// as the runs they serve are.
struct UserListeners {
    std::vector<std::unique_ptr<TestListener>> listeners;
    // Set: the format on standard output gives way to `console` (null: to nothing).
    bool console_replaced = false;
    std::unique_ptr<TestListener> console;
    KeptResults results;
    // A listener of the run hears the events in this process; else the
    // process runs tests for another's report (an isolated worker).
    bool reporting = false;
    // Hooks run on the pool's step and on test threads: this keeps them one
    // at a time. Recursive, as fail_test in on_test_end tells of its failure.
    std::recursive_mutex hearing;
};

// Never destroyed: a test that calls exit runs the static destructors while
// the tests beside it still tell the listeners.
UserListeners& user_listeners() {
    static Immortal<UserListeners> instance;
    return instance.get();
}

// Whether any hook of the user's is there to hear; set before the run, so
// read without the lock.
bool anyone_listening() {
    const UserListeners& users = user_listeners();
    return !users.listeners.empty() || users.console;
}

// Calls `hook` on the console replacement, then on every listener added, on
// a test's thread: what they write is not the test's output.
template <class Hook>
void tell_all(Hook&& hook) {
    if (!anyone_listening()) return;
    UserListeners& users = user_listeners();
    const std::lock_guard guard(users.hearing);
    const CaptureSuspended listeners_write_plainly;
    if (users.console) hook(*users.console);
    for (const auto& listener : users.listeners) hook(*listener);
}

TestStatus status_of(OutcomeKind kind) {
    switch (kind) {
        case OutcomeKind::Passed:
            return TestStatus::Passed;
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithNote:
        case OutcomeKind::TimeFailed:
            return TestStatus::Failed;
        case OutcomeKind::Ignored:
            return TestStatus::Ignored;
        case OutcomeKind::Bench:
            return TestStatus::Measured;
    }
    return TestStatus::Failed;
}

std::string message_of(const TestResult& result) {
    const Outcome& outcome = result.outcome;
    if (outcome.kind == OutcomeKind::TimeFailed) return "time limit exceeded";
    if (outcome.kind == OutcomeKind::Ignored && outcome.note.empty()) {
        return std::string(result.test->ignore_message.value_or(""));
    }
    return outcome.note;
}

// An ignored test never ran, so it has none.
std::optional<std::chrono::nanoseconds> duration_of(const TestResult& result) {
    if (result.outcome.kind == OutcomeKind::Ignored) return std::nullopt;
    return result.duration;
}

TestRecord record_of(const TestResult& result) {
    return {std::string(result.test->name), status_of(result.outcome.kind), message_of(result),
            result.output.str(), duration_of(result)};
}

RunCounts counts_of(const RunSummary& summary) {
    return {summary.total,    summary.passed,       summary.failed,  summary.ignored,
            summary.measured, summary.filtered_out, summary.run_time};
}

// The user's listeners, heard after every report; it keeps the run's results.
class PublicListener final : public Listener {
  public:
    void run_start(const RunStart& start) override {
        UserListeners& users = user_listeners();
        const std::lock_guard guard(users.hearing);
        users.results.restart(start.test_count);
        for (const auto& listener : users.listeners) listener->on_run_start(start);
    }

    void test_start(const TestDescriptor& test) override {
        UserListeners& users = user_listeners();
        const std::lock_guard guard(users.hearing);
        for (const auto& listener : users.listeners) listener->on_test_start(test.name);
    }

    void test_result(const TestResult& result) override {
        UserListeners& users = user_listeners();
        const std::lock_guard guard(users.hearing);
        if (!users.listeners.empty()) {
            const TestRecord record = record_of(result);
            for (const auto& listener : users.listeners) listener->on_test_result(record);
        }
        users.results.add(result.test->name, status_of(result.outcome.kind), message_of(result),
                          result.output, duration_of(result));
    }

    void run_end(const RunSummary& summary) override {
        UserListeners& users = user_listeners();
        const std::lock_guard guard(users.hearing);
        const RunCounts counts = counts_of(summary);
        for (const auto& listener : users.listeners) listener->on_run_end(counts);
    }
};

// The user's report in place of the format on standard output: heard first.
class ConsoleReplacement final : public Listener {
  public:
    explicit ConsoleReplacement(TestListener& report) : report_(report) {}

    void run_start(const RunStart& start) override {
        const std::lock_guard guard(user_listeners().hearing);
        report_.on_run_start(start);
    }

    void test_start(const TestDescriptor& test) override {
        const std::lock_guard guard(user_listeners().hearing);
        report_.on_test_start(test.name);
    }

    void test_result(const TestResult& result) override {
        const std::lock_guard guard(user_listeners().hearing);
        report_.on_test_result(record_of(result));
    }

    void run_end(const RunSummary& summary) override {
        const std::lock_guard guard(user_listeners().hearing);
        report_.on_run_end(counts_of(summary));
    }

  private:
    TestListener& report_;
};

// Set while a thread tells of a failed check: a check that fails inside
// on_check_failed is reported, but not told again.
thread_local bool telling_check_failure = false;

class TellingCheckFailure {
  public:
    TellingCheckFailure() { telling_check_failure = true; }
    ~TellingCheckFailure() { telling_check_failure = false; }
    TellingCheckFailure(const TellingCheckFailure&) = delete;
    TellingCheckFailure& operator=(const TellingCheckFailure&) = delete;
};

}  // namespace

std::unique_ptr<Listener> make_public_listener() {
    user_listeners().reporting = true;
    return std::make_unique<PublicListener>();
}

bool console_report_replaced() {
    return user_listeners().console_replaced;
}

std::unique_ptr<Listener> make_console_replacement() {
    UserListeners& users = user_listeners();
    if (!users.console) return nullptr;
    return std::make_unique<ConsoleReplacement>(*users.console);
}

void tell_test_start_for_worker(const TestDescriptor& test) {
    if (user_listeners().reporting) return;
    tell_all([&](TestListener& listener) { listener.on_test_start(test.name); });
}

void tell_test_end(const TestDescriptor& test) {
    tell_all([&](TestListener& listener) { listener.on_test_end(test.name); });
}

void tell_check_failed(std::string_view test, std::string_view message, SourcePosition where) {
    // A flood of failures costs nothing more when no one listens.
    if (telling_check_failure || !anyone_listening()) return;
    const TellingCheckFailure telling;
    const CheckFailure failure{std::string(test), std::string(message), std::string(where.file),
                               where.line, where.column};
    tell_all([&](TestListener& listener) { listener.on_check_failed(failure); });
}

void add_listener(std::unique_ptr<TestListener> listener) {
    if (listener) user_listeners().listeners.push_back(std::move(listener));
}

void set_console_report(std::unique_ptr<TestListener> report) {
    UserListeners& users = user_listeners();
    users.console_replaced = true;
    users.console = std::move(report);
}

void fail_test(std::string_view message) {
    const TestState* test = detail::current_test();
    record_check_failure(message, test != nullptr ? test->position() : SourcePosition{});
}

std::vector<TestRecord> last_run_results() {
    return user_listeners().results.records();
}

}  // namespace verdict
