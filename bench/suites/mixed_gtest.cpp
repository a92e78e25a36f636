// The GoogleTest twin of mixed_verdict.cpp: the same plan, names and bodies.

#include <gtest/gtest.h>

#include <vector>

#include "mixed_suite.hpp"

namespace {

class Mixed : public testing::Test {
  public:
    explicit Mixed(const bench::MixedTest& test) : test_(test) {}
    void TestBody() override { ASSERT_TRUE(bench::run_mixed(test_)) << "the work loop ran"; }

  private:
    const bench::MixedTest& test_;
};

const bench::WorkReport report;

}  // namespace

int main(int argc, char** argv) {
    bench::print_plan_if_asked();
    testing::InitGoogleTest(&argc, argv);
    static const std::vector<bench::MixedTest> plan = bench::mixed_plan();
    static_cast<void>(bench::iterations_per_us());
    for (const bench::MixedTest& test : plan) {
        // GoogleTest takes ownership of what the factory returns.
        testing::RegisterTest(test.module.c_str(), test.name.c_str(), nullptr, nullptr, __FILE__,
                              __LINE__, [&test]() -> testing::Test* { return new Mixed(test); });
    }
    return RUN_ALL_TESTS();
}
