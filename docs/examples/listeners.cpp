// A main that adds a listener of its own before the run, then reads the
// results once every test passed.

#include <iostream>
#include <memory>

#include "verdict/listener.hpp"
#include "verdict/registry.hpp"
#include "verdict/test.hpp"

VERDICT_TEST(adds_up) {
    VERDICT_CHECK_EQ(2 + 2, 4);
}

namespace {

// Writes one line per failed test to standard error, with the runner's reason.
class FailureLines final : public verdict::TestListener {
  public:
    void on_test_result(const verdict::TestRecord& result) override {
        if (result.status != verdict::TestStatus::Failed) return;
        std::cerr << "failed: " << result.name << ' ' << result.message << '\n';
    }
};

}  // namespace

int main(int argc, char** argv) {
    verdict::add_listener(std::make_unique<FailureLines>());
    verdict::run_registered(argc, argv);
    // Here every selected test passed: a failed run ends the process with 101.
    for (const verdict::TestRecord& result : verdict::last_run_results()) {
        if (!result.duration) continue;  // an ignored test never ran
        std::cerr << result.name << " took " << result.duration->count() << " ns\n";
    }
}
