// The mixed suite (common/mixed_suite.hpp) for the runner: one bound body
// per planned test.

#include <string>
#include <vector>

#include "mixed_suite.hpp"
#include "verdict/main.hpp"
#include "verdict/test.hpp"

namespace {

// Recovers the MixedTest that main bound as an untyped pointer; the cast holds only because main
// binds elements of plan and nothing else.
verdict::BodyResult mixed_body(const void* context) {
    if (bench::run_mixed(*static_cast<const bench::MixedTest*>(context))) return {};
    return verdict::BodyResult::failed("the work loop ran");
}

const bench::WorkReport report;

}  // namespace

int main(int argc, char** argv) {
    bench::print_plan_if_asked();
    const std::vector<bench::MixedTest> plan = bench::mixed_plan();
    // Fills the cached rate before any test starts; otherwise the first working body would
    // calibrate inside its own measured processor time.
    static_cast<void>(bench::iterations_per_us());
    std::vector<std::string> names;
    names.reserve(plan.size());
    for (const bench::MixedTest& test : plan) names.push_back(test.module + "::" + test.name);
    std::vector<verdict::TestDescriptor> tests(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        tests[i].name = names[i];
        tests[i].source_path = __FILE__;
        // Borrows the plan element, so plan must stay alive and unresized while bodies can run.
        tests[i].body = verdict::BoundBody{&mixed_body, &plan[i]};
    }
    verdict::test_main(std::vector<std::string>(argv, argv + argc), std::move(tests), std::nullopt);
}
