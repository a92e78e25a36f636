// The public listener for synthetic events: what a user's listener hears and
// what last_run_results() gives back after the run are the same results,
// whole and in finishing order, though the run keeps them compactly.

#include "events/public_listener.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "format_support.hpp"
#include "verdict/listener.hpp"

namespace {

using namespace std::chrono_literals;
using format_test::named;
using verdict::OutcomeKind;
using verdict::TestRecord;
using verdict::TestResult;
using verdict::TestStatus;

// Keeps what it hears where the test can read it; the process keeps the listener.
class Recorder final : public verdict::TestListener {
  public:
    // The test holds the other share of the vector, because add_listener takes the listener itself
    // and leaves the test no pointer to ask.
    explicit Recorder(std::shared_ptr<std::vector<TestRecord>> heard) : heard_(std::move(heard)) {}
    void on_test_result(const TestRecord& result) override { heard_->push_back(result); }

  private:
    // Ownership is shared because the listener stays registered after the test that added it
    // returns: later runs in the same process may still append here, and a plain reference would
    // then dangle.
    std::shared_ptr<std::vector<TestRecord>> heard_;
};

// The size check is an ASSERT because the loop indexes both vectors by got's size. It returns from
// this helper alone, so the calling test goes on to its next comparison.
void expect_same(const std::vector<TestRecord>& got, const std::vector<TestRecord>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].status, expected[i].status);
        EXPECT_EQ(got[i].message, expected[i].message);
        EXPECT_EQ(got[i].output, expected[i].output);
        EXPECT_EQ(got[i].duration, expected[i].duration);
    }
}

// Fires a whole run of `results` at a fresh public listener.
void run(const std::vector<TestResult>& results) {
    // The listener dies when this function returns, so whatever last_run_results() gives
    // afterwards cannot depend on the object that heard the run.
    const std::unique_ptr<verdict::Listener> listener = verdict::make_public_listener();
    listener->run_start({results.size(), std::nullopt});
    for (const TestResult& result : results) {
        // The descriptor is reached through the pointer in the result, so the descriptors must
        // stay alive and in place until the run is over.
        listener->test_start(*result.test);
        listener->test_result(result);
    }
    listener->run_end({});
}

// The result keeps the address of `test`, so pass a descriptor that outlives it, not a temporary.
// The duration is a required argument here, which makes each case say whether it has one.
TestResult result_of(const verdict::TestDescriptor& test, verdict::Outcome outcome,
                     std::string output, std::optional<std::chrono::nanoseconds> duration) {
    TestResult result = format_test::result_of(test, std::move(outcome), std::move(output));
    result.duration = duration;
    return result;
}

TEST(PublicListener, GivesBackEveryResultWholeInFinishingOrder) {
    const auto heard = std::make_shared<std::vector<TestRecord>>();
    verdict::add_listener(std::make_unique<Recorder>(heard));
    // The names die with the run's descriptors; the kept results outlive them.
    std::vector<std::string> names = {
        "passes",         "fails_with_output", "noted",        "", "too_slow", "ignored_by_mark",
        "skipped_at_run", "measured",          "passes_loudly"};
    // The descriptors live on the heap so that the test can destroy them by hand before it looks
    // at the kept results.
    auto tests = std::make_unique<std::vector<verdict::TestDescriptor>>();
    for (const std::string& name : names) tests->push_back(named(name));
    (*tests)[5].ignore = true;
    (*tests)[5].ignore_message = "flaky";
    // 3 << 20 is 3,145,728 bytes; with "end\n" after it, the failed test's output is 3,145,732
    // bytes long and must come back uncut.
    const std::string big(3 << 20, 'x');
    const auto& t = *tests;
    run({
        result_of(t[0], {}, "", 0ns),
        result_of(t[1], {OutcomeKind::Failed}, big + "end\n", 12ms),
        result_of(t[2], {OutcomeKind::FailedWithNote, "test did not panic"}, "", 3ns),
        result_of(t[3], {}, "", 1ns),
        result_of(t[4], {OutcomeKind::TimeFailed}, "slow\n", 2s),
        result_of(t[5], {OutcomeKind::Ignored}, "", std::nullopt),
        // A duration on an ignored result is not one: the test never ran.
        result_of(t[6], {OutcomeKind::Ignored, "no network"}, "", 5ns),
        result_of(t[7], {OutcomeKind::Bench, {}, {120, 7, 99'000}}, "", 40ms),
        result_of(t[8], {}, "line\n", 7ns),
    });
    // From here `t` dangles and must not be used. The names are then overwritten at their old
    // length, so a record that still pointed into them would show question marks instead of
    // passing by luck.
    tests.reset();
    for (std::string& name : names) name.assign(name.size(), '?');

    // The outcomes map to fewer statuses: TimeFailed becomes Failed with a message of its own,
    // Bench becomes Measured. An ignored test takes its message from the outcome ("no network")
    // or, when that has none, from the descriptor's mark ("flaky").
    const std::vector<TestRecord> expected = {
        {"passes", TestStatus::Passed, "", "", 0ns},
        {"fails_with_output", TestStatus::Failed, "", big + "end\n", 12ms},
        {"noted", TestStatus::Failed, "test did not panic", "", 3ns},
        {"", TestStatus::Passed, "", "", 1ns},
        {"too_slow", TestStatus::Failed, "time limit exceeded", "slow\n", 2s},
        {"ignored_by_mark", TestStatus::Ignored, "flaky", "", std::nullopt},
        {"skipped_at_run", TestStatus::Ignored, "no network", "", std::nullopt},
        {"measured", TestStatus::Measured, "", "", 40ms},
        {"passes_loudly", TestStatus::Passed, "", "line\n", 7ns},
    };
    expect_same(*heard, expected);
    expect_same(verdict::last_run_results(), expected);
}

TEST(PublicListener, KeepsTheNamesOfARunLargerThanAChunk) {
    // Over a mebibyte of names: they span the kept chunks.
    std::vector<std::string> names;
    // Each name is 13 characters plus its digits: 780,000 and 288,890 make 1,068,890 bytes, just
    // above the 1,048,576 of a mebibyte. Fewer or shorter names would no longer cross it.
    for (int i = 0; i < 60'000; ++i) names.push_back("module_" + std::to_string(i) + "::case");
    std::vector<verdict::TestDescriptor> tests;
    for (const std::string& name : names) tests.push_back(named(name));
    std::vector<TestResult> results;
    // `tests` must be complete before this loop, since each result points at an element and a
    // later push_back could move them.
    for (const auto& test : tests) {
        // The duration repeats the name's length, 14 ns for "module_0::case" and 18 ns for
        // "module_59999::case", so it can be checked against the name alone.
        results.push_back(result_of(test, {}, "", std::chrono::nanoseconds(test.name.size())));
    }
    run(results);
    const std::vector<TestRecord> kept = verdict::last_run_results();
    ASSERT_EQ(kept.size(), names.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i].name, names[i]);
        ASSERT_EQ(kept[i].duration, std::chrono::nanoseconds(names[i].size()));
    }
}

TEST(PublicListener, ASecondRunReplacesTheResultsOfTheFirst) {
    const auto first = named("first");
    const auto second = named("second");
    run({result_of(first, {OutcomeKind::Failed}, "out\n", 1ns),
         result_of(second, {OutcomeKind::FailedWithNote, "note"}, "", 2ns)});
    ASSERT_EQ(verdict::last_run_results().size(), 2U);
    run({result_of(second, {}, "", 3ns)});
    expect_same(verdict::last_run_results(), {{"second", TestStatus::Passed, "", "", 3ns}});
    // A run without results must also clear what the run before it left, not leave it standing.
    run({});
    EXPECT_TRUE(verdict::last_run_results().empty());
}

}  // namespace
