// A main that adds two listeners of its own, a terse printer and a leak
// checker, then reads the results; read by the checks' end-to-end tests.

#include <cstddef>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "verdict/listener.hpp"
#include "verdict/registry.hpp"
#include "verdict/test.hpp"

namespace {

// Counts its live instances, for the leak checker.
class Tracked {
  public:
    Tracked() { ++live_; }
    ~Tracked() { --live_; }
    // With copying deleted, the constructor and destructor above are the only places where the
    // count changes, so no instance goes uncounted.
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    static std::size_t live() { return live_; }

  private:
    static inline std::size_t live_ = 0;
};

// Objects put here outlive their test and are destroyed only at program exit, so the live count
// stays raised for the tests that follow.
std::vector<std::unique_ptr<Tracked>> kept_forever;

// The views point at string literals, so they stay valid after the return. With no default case, a
// compiler can warn about an enumerator left out; any other value falls through to "?".
std::string_view word(verdict::TestStatus status) {
    switch (status) {
        case verdict::TestStatus::Passed:
            return "PASS";
        case verdict::TestStatus::Failed:
            return "FAIL";
        case verdict::TestStatus::Ignored:
            return "SKIP";
        case verdict::TestStatus::Measured:
            return "BENCH";
    }
    return "?";
}

class TersePrinter final : public verdict::TestListener {
  public:
    void on_run_start(const verdict::RunStartInfo& start) override {
        std::cerr << "[terse] " << start.test_count << " tests\n";
    }
    void on_test_result(const verdict::TestRecord& result) override {
        std::cerr << "[terse] " << word(result.status) << ' ' << result.name;
        if (!result.message.empty()) std::cerr << " (" << result.message << ')';
        std::cerr << '\n';
        // Only a failed test's output is repeated. For c_fails_a_check that gives "[terse] |
        // before the check".
        if (result.status != verdict::TestStatus::Failed) return;
        std::istringstream output(result.output);
        // A closing newline adds no blank line, and empty output prints nothing.
        for (std::string line; std::getline(output, line);)
            std::cerr << "[terse] | " << line << '\n';
    }
    void on_run_end(const verdict::RunCounts& counts) override {
        std::cerr << "[terse] " << counts.passed << " passed, " << counts.failed << " failed, "
                  << counts.ignored << " ignored, " << counts.filtered_out << " filtered out\n";
    }
};

// Names each test that ends with more live objects than it started with.
class LeakChecker final : public verdict::TestListener {
  public:
    // The baseline is taken anew for each test, so an object left by an earlier test is not blamed
    // on a later one. One field holds it, so a test's start and result must not interleave with
    // another's.
    void on_test_start(std::string_view /*name*/) override { live_at_start_ = Tracked::live(); }
    void on_test_result(const verdict::TestRecord& result) override {
        // The counts are unsigned, so comparing first keeps the subtraction from wrapping when a
        // test ends with fewer objects. For b_leaks_one alone the count goes from 0 to 1, reported
        // as 1 object.
        if (Tracked::live() > live_at_start_) {
            std::cerr << "[leaks] " << result.name << " left " << Tracked::live() - live_at_start_
                      << " object(s)\n";
        }
    }

  private:
    std::size_t live_at_start_ = 0;
};

}  // namespace

VERDICT_TEST(a_cleans_up) {
    const Tracked scoped;
    std::cout << "cleaning up\n";
    // Expects scoped to be the only live object, so in a shared process this test must run before
    // b_leaks_one, whose object would make it 2.
    VERDICT_CHECK_EQ(Tracked::live(), std::size_t{1});
}

VERDICT_TEST(b_leaks_one) {
    kept_forever.push_back(std::make_unique<Tracked>());
}

VERDICT_TEST(c_fails_a_check) {
    std::cout << "before the check\n";
    VERDICT_CHECK_EQ(2 + 2, 5);  // @fails
}

// An empty body never panics, so the expectation is not met.
VERDICT_TEST(d_should_panic, verdict::should_panic()) {}

VERDICT_TEST(e_not_today, verdict::ignore("flaky")) {}

int main(int argc, char** argv) {
    // Both listeners are handed over before the run starts, so they see it from its first event.
    // The unique_ptr passes ownership along.
    verdict::add_listener(std::make_unique<TersePrinter>());
    verdict::add_listener(std::make_unique<LeakChecker>());
    verdict::run_registered(argc, argv);
    // Reached only when every selected test passed.
    for (const verdict::TestRecord& result : verdict::last_run_results()) {
        // The duration is tested only for being present, which keeps changing times out of the
        // text. The output size is in bytes: "cleaning up" with its newline is 12.
        std::cerr << "[after] " << result.name << ' ' << word(result.status) << " timed "
                  << (result.duration ? "yes" : "no") << " output " << result.output.size() << '\n';
    }
}
