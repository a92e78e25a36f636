// VERDICT_TEST_TIMEOUT: the numbers it takes and the texts it refuses, the
// same on every standard library.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "fatal.hpp"
#include "isolation/settings.hpp"

namespace {

using verdict::isolation::test_timeout;

// The lambda owns its copy of the value, so the lookup stays usable after this function returns.
// It answers to one name and reports any other as unset, so a reader asking for a different
// variable would find no limit and fail the tests below.
verdict::EnvLookup timeout_of(std::string value) {
    return [value = std::move(value)](std::string_view name) -> std::optional<std::string> {
        if (name == "VERDICT_TEST_TIMEOUT") return value;
        return std::nullopt;
    };
}

TEST(TestTimeout, UnsetMeansNoLimit) {
    EXPECT_FALSE(test_timeout([](std::string_view) { return std::optional<std::string>{}; }));
}

TEST(TestTimeout, TakesDecimalSeconds) {
    using std::chrono::milliseconds;
    const struct {
        std::string text;
        milliseconds limit;
    } cases[] = {
        {"3", milliseconds(3000)},      {"0.5", milliseconds(500)},
        {"1.", milliseconds(1000)},     {".25", milliseconds(250)},
        {"2e1", milliseconds(20000)},   {"15E-1", milliseconds(1500)},
        {"1e+2", milliseconds(100000)}, {"86400", milliseconds(86400000)},
        {"0.001", milliseconds(1)},
    };
    for (const auto& row : cases) {
        const auto timeout = test_timeout(timeout_of(row.text));
        // An empty result ends the test here, before the next lines dereference it.
        ASSERT_TRUE(timeout) << row.text;
        EXPECT_EQ(timeout->text, row.text);
        // Rounding forgives a conversion that lands slightly off: for `15E-1`, any limit less than
        // half a millisecond from 1500 ms passes.
        EXPECT_EQ(std::chrono::round<milliseconds>(timeout->limit), row.limit) << row.text;
    }
}

TEST(TestTimeout, RefusesWhatIsNotAPositiveNumberOfSeconds) {
    // `1e999` has the same shape as the accepted `1e+2` but is beyond the range of a double, and
    // it must draw the same message as `soon`.
    for (const std::string text : {"", "soon", "0", "0.0", "-1", "+1", " 1", "1 ", "1s", "1e", "e1",
                                   ".", "1,5", "0x10", "inf", "nan", "1e999"}) {
        try {
            static_cast<void>(test_timeout(timeout_of(text)));
            ADD_FAILURE() << "took `" << text << "`";
        } catch (const verdict::FatalError& error) {
            EXPECT_EQ(
                error.message,
                "VERDICT_TEST_TIMEOUT must be a positive number of seconds, not `" + text + "`");
        }
    }
}

}  // namespace
