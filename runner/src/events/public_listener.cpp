#include "events/public_listener.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "events/kept_results.hpp"
#include "verdict/listener.hpp"

namespace verdict {
namespace {

// The listeners main added and the results of the last run: process-wide,
// as the runs they serve are.
struct UserListeners {
    std::vector<std::unique_ptr<TestListener>> listeners;
    KeptResults results;
};

UserListeners& user_listeners() {
    static UserListeners instance;
    return instance;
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

class PublicListener final : public Listener {
  public:
    void run_start(const RunStart& start) override {
        user_listeners().results.restart(start.test_count);
        for (const auto& listener : user_listeners().listeners) listener->on_run_start(start);
    }

    void test_start(const TestDescriptor& test) override {
        for (const auto& listener : user_listeners().listeners) listener->on_test_start(test.name);
    }

    void test_result(const TestResult& result) override {
        const TestStatus status = status_of(result.outcome.kind);
        std::string message = message_of(result);
        const std::optional<std::chrono::nanoseconds> duration = duration_of(result);
        UserListeners& users = user_listeners();
        if (!users.listeners.empty()) {
            const TestRecord record{std::string(result.test->name), status, message,
                                    result.output.str(), duration};
            for (const auto& listener : users.listeners) listener->on_test_result(record);
        }
        users.results.add(result.test->name, status, std::move(message), result.output, duration);
    }

    void run_end(const RunSummary& summary) override {
        const RunCounts counts{summary.total,   summary.passed,   summary.failed,
                               summary.ignored, summary.measured, summary.filtered_out,
                               summary.run_time};
        for (const auto& listener : user_listeners().listeners) listener->on_run_end(counts);
    }
};

}  // namespace

std::unique_ptr<Listener> make_public_listener() {
    return std::make_unique<PublicListener>();
}

void add_listener(std::unique_ptr<TestListener> listener) {
    if (listener) user_listeners().listeners.push_back(std::move(listener));
}

std::vector<TestRecord> last_run_results() {
    return user_listeners().results.records();
}

}  // namespace verdict
