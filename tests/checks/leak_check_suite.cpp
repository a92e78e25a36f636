// A main that, when asked with --check_for_leaks, adds a listener that fails
// every test ending with more Water allocated than it started with. Read by
// the checks' end-to-end tests. Isolated workers get the runner's arguments
// only: LEAK_CHECK=1 asks in every process.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "verdict/listener.hpp"
#include "verdict/registry.hpp"
#include "verdict/test.hpp"

namespace {

// Counts its live allocations through its own operator new and delete.
class Water {
  public:
    static void* operator new(std::size_t size) {
        ++allocated_;
        return ::operator new(size);
    }
    static void operator delete(void* block) noexcept {
        --allocated_;
        ::operator delete(block);
    }
    static int allocated() { return allocated_; }

  private:
    static inline int allocated_ = 0;
};

class LeakChecker final : public verdict::TestListener {
  public:
    void on_test_start(std::string_view /*name*/) override { at_start_ = Water::allocated(); }
    void on_test_end(std::string_view /*name*/) override {
        const int difference = Water::allocated() - at_start_;
        if (difference > 0) {
            verdict::fail_test("Leaked " + std::to_string(difference) + " unit(s) of Water!");
        }
    }

  private:
    int at_start_ = 0;
};

}  // namespace

VERDICT_TEST(does_not_leak) {
    const auto* water = new Water;
    delete water;
}

// The leak stays reachable: a leak to the listener's count, not to a leak
// sanitizer's at exit.
const Water* spilt = nullptr;

VERDICT_TEST(leaks_water) {
    spilt = new Water;
    VERDICT_CHECK(spilt != nullptr);
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    const bool flag = args.size() > 1 && args[1] == "--check_for_leaks";
    if (flag) args.erase(args.begin() + 1);
    const char* setting = std::getenv("LEAK_CHECK");
    if (flag || (setting != nullptr && std::string(setting) == "1")) {
        verdict::add_listener(std::make_unique<LeakChecker>());
    } else {
        std::cout << "Run this program with --check_for_leaks to enable custom leak checking in "
                     "the tests."
                  << std::endl;
    }
    return verdict::run_all_tests(std::move(args));
}
