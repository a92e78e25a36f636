// VERDICT_TEST_TIMEOUT as the run reads it: the values it takes, and a
// refusal that says what was wrong with the value.

#include <gtest/gtest.h>

#include <map>

#include "fatal.hpp"
#include "isolation/settings.hpp"

namespace {

using namespace std::chrono_literals;
using verdict::isolation::test_timeout;

// The value is moved into the lambda and copied out on each call, so one lookup can be asked
// repeatedly.
verdict::EnvLookup timeout_of(std::string value) {
    return [value = std::move(value)](std::string_view name) -> std::optional<std::string> {
        if (name == "VERDICT_TEST_TIMEOUT") return value;
        return std::nullopt;
    };
}

// Turns the thrown error into a plain string, so a table can compare it. A value that is taken
// yields `accepted`, which matches no expected message and so fails its row.
std::string refusal_of(const std::string& value) {
    try {
        static_cast<void>(test_timeout(timeout_of(value)));
    } catch (const verdict::FatalError& error) {
        return error.message;
    }
    return "accepted";
}

TEST(TimeoutSetting, TakesAPositiveNumberOfSecondsUpToADay) {
    // The limits are compared exactly, with no rounding: `0.5` must come out as 500,000,000 ns.
    // `86400` is the inclusive upper bound.
    const std::map<std::string, std::chrono::nanoseconds> taken{
        {"0.5", 500ms}, {"30", 30s}, {"86400", 86400s}};
    for (const auto& [value, limit] : taken) {
        const auto timeout = test_timeout(timeout_of(value));
        ASSERT_TRUE(timeout.has_value()) << value;
        EXPECT_EQ(timeout->limit, limit) << value;
        EXPECT_EQ(timeout->text, value);
    }
    // An unset variable gives an empty result and no error, unlike a variable set to an empty
    // string, which is refused below.
    EXPECT_FALSE(test_timeout([](std::string_view) { return std::nullopt; }).has_value());
}

TEST(TimeoutSetting, ARefusalSaysWhatTheValueLacks) {
    // Two messages are kept apart: one for text that is no positive number, one for a number that
    // is too large. `86400.5` passes the bound by half a second, so a check that dropped the
    // fraction first would wrongly take it.
    const std::map<std::string, std::string> refused{
        {"", "VERDICT_TEST_TIMEOUT must be a positive number of seconds, not ``"},
        {"soon", "VERDICT_TEST_TIMEOUT must be a positive number of seconds, not `soon`"},
        {"0", "VERDICT_TEST_TIMEOUT must be a positive number of seconds, not `0`"},
        {"-3", "VERDICT_TEST_TIMEOUT must be a positive number of seconds, not `-3`"},
        {"inf", "VERDICT_TEST_TIMEOUT must be a positive number of seconds, not `inf`"},
        {"5s", "VERDICT_TEST_TIMEOUT must be a positive number of seconds, not `5s`"},
        {"86400.5", "VERDICT_TEST_TIMEOUT must be at most 86400 seconds (a day), not `86400.5`"},
        {"604800", "VERDICT_TEST_TIMEOUT must be at most 86400 seconds (a day), not `604800`"},
    };
    for (const auto& [value, message] : refused) EXPECT_EQ(refusal_of(value), message) << value;
}

}  // namespace
