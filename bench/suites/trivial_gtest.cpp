// The GoogleTest twin of trivial_verdict.cpp: the same count of empty tests
// under the same names, registered at start.

#include <gtest/gtest.h>

#include "settings.hpp"

namespace {

class Trivial : public testing::Test {
  public:
    void TestBody() override {}
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::size_t count = bench::trivial_test_count();
    for (std::size_t i = 0; i < count; ++i) {
        const bench::TrivialName name = bench::trivial_name(i);
        // GoogleTest takes ownership of what the factory returns.
        testing::RegisterTest(name.module.c_str(), name.test.c_str(), nullptr, nullptr, __FILE__,
                              __LINE__, []() -> testing::Test* { return new Trivial; });
    }
    return RUN_ALL_TESTS();
}
