#include "events/public_listener.hpp"

#include <chrono>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "verdict/listener.hpp"

namespace verdict {
namespace {

// A result as the run keeps it: the output stays in the run's shared chunks
// until someone asks for the results.
struct KeptResult {
    TestRecord record;  // its output left empty
    OutputBuffer output;
};

// The listeners main added and the results of the last run: process-wide,
// as the runs they serve are.
struct UserListeners {
    std::vector<std::unique_ptr<TestListener>> listeners;
    std::vector<KeptResult> results;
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

TestRecord whole(const KeptResult& kept) {
    TestRecord record = kept.record;
    record.output = kept.output.str();
    return record;
}

class PublicListener final : public Listener {
  public:
    void run_start(const RunStart& start) override {
        user_listeners().results.clear();
        for (const auto& listener : user_listeners().listeners) listener->on_run_start(start);
    }

    void test_start(const TestDescriptor& test) override {
        started_[&test] = Clock::now();
        for (const auto& listener : user_listeners().listeners) listener->on_test_start(test.name);
    }

    void test_result(const TestResult& result) override {
        KeptResult kept{{std::string(result.test->name),
                         status_of(result.outcome.kind),
                         message_of(result),
                         {},
                         duration_of(result)},
                        result.output};
        UserListeners& users = user_listeners();
        if (!users.listeners.empty()) {
            const TestRecord record = whole(kept);
            for (const auto& listener : users.listeners) listener->on_test_result(record);
        }
        users.results.push_back(std::move(kept));
    }

    void run_end(const RunSummary& summary) override {
        const RunCounts counts{summary.total,   summary.passed,   summary.failed,
                               summary.ignored, summary.measured, summary.filtered_out,
                               summary.run_time};
        for (const auto& listener : user_listeners().listeners) listener->on_run_end(counts);
    }

  private:
    using Clock = std::chrono::steady_clock;

    // The run's own time when it times tests; else the time since the test
    // started. An ignored test never ran, so it has none.
    std::optional<std::chrono::nanoseconds> duration_of(const TestResult& result) {
        const auto started = started_.find(result.test);
        if (started == started_.end()) return result.exec_time;
        const auto since_start = Clock::now() - started->second;
        started_.erase(started);
        if (result.outcome.kind == OutcomeKind::Ignored) return std::nullopt;
        if (result.exec_time) return result.exec_time;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(since_start);
    }

    std::unordered_map<const TestDescriptor*, Clock::time_point> started_;
};

}  // namespace

std::unique_ptr<Listener> make_public_listener() {
    return std::make_unique<PublicListener>();
}

void add_listener(std::unique_ptr<TestListener> listener) {
    if (listener) user_listeners().listeners.push_back(std::move(listener));
}

std::vector<TestRecord> last_run_results() {
    std::vector<TestRecord> records;
    records.reserve(user_listeners().results.size());
    for (const KeptResult& kept : user_listeners().results) records.push_back(whole(kept));
    return records;
}

}  // namespace verdict
