// Fixture tests run through the fixed list, read by the checks' end-to-end
// tests. Each fixture says where it was built and destroyed.

#include <array>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "verdict/main.hpp"
#include "verdict/test.hpp"

namespace {

// Set during static initialisation, before main runs, so it holds the id of the thread that goes
// on to run main.
const std::thread::id main_thread = std::this_thread::get_id();

// Writes the lines of its life to the test's output.
class Recorder {
  public:
    Recorder() {
        // Member initialisers run before the constructor's body, so built_on_ is already set
        // although it is declared last.
        std::cout << "fixture built on "
                  << (built_on_ == main_thread ? "the main thread" : "a test thread") << '\n';
    }
    ~Recorder() {
        std::cout << "fixture destroyed on "
                  << (std::this_thread::get_id() == built_on_ ? "the thread that built it"
                                                              : "another thread")
                  << '\n';
    }
    // A copy would carry over built_on_ and print a second "destroyed" line for one fixture.
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

  protected:
    // Protected is enough for the test bodies, which use these members by plain name as code of a
    // derived class.
    int parcels = 3;
    [[nodiscard]] bool on_the_fixtures_thread() const {
        return std::this_thread::get_id() == built_on_;
    }

  private:
    std::thread::id built_on_ = std::this_thread::get_id();
};

class Unreachable {
  public:
    // When the constructor throws, no object exists: the test body has nothing to run on and no
    // destructor follows.
    Unreachable() { throw std::runtime_error("no database here"); }
};

class ThrowsANumber {
  public:
    // An int has no what() to read, so a handler for std::exception does not catch it.
    ThrowsANumber() { throw 42; }
};

}  // namespace

VERDICT_FIXTURE_TEST(fixture_passes, Recorder) {
    VERDICT_CHECK(on_the_fixtures_thread(), "the body runs where its fixture was built");
    VERDICT_CHECK_EQ(parcels, 3);
    std::cout << "body done\n";
}

VERDICT_FIXTURE_TEST(fixture_fails_a_check, Recorder) {
    // This makes 4, so the check below fails. fixture_passes expects 3 and comes later in the
    // list, so the change must stay within this test's own fixture.
    ++parcels;
    VERDICT_CHECK_EQ(parcels, 3);  // @fixture_check
    std::cout << "not reached\n";
}

VERDICT_FIXTURE_TEST(fixture_skips, Recorder) {
    VERDICT_SKIP("no carrier today");
}

VERDICT_FIXTURE_TEST(fixture_throws, Recorder) {
    throw std::logic_error("the body threw");
}

VERDICT_FIXTURE_TEST(fixture_cannot_be_built, Unreachable) {
    VERDICT_FAIL("not reached");
}

VERDICT_FIXTURE_TEST(fixture_throws_a_number, ThrowsANumber) {}

int main(int argc, char** argv) {
    // A test is named here by its generated _test object, and the entries are in alphabetical
    // order.
    static constexpr std::array tests{
        &fixture_cannot_be_built_test, &fixture_fails_a_check_test, &fixture_passes_test,
        &fixture_skips_test,           &fixture_throws_test,        &fixture_throws_a_number_test,
    };
    verdict::test_main_static(argc, argv, tests);
}
