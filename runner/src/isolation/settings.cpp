#include "isolation/settings.hpp"

#include <charconv>
#include <cmath>

#include "fatal.hpp"

namespace verdict::isolation {

bool isolation_wanted(const Options& options, const EnvLookup& env) {
    if (options.force_run_in_process) return false;
    const std::optional<std::string> value = env("VERDICT_ISOLATE");
    return value && *value != "0";
}

std::optional<TestTimeout> test_timeout(const EnvLookup& env) {
    std::optional<std::string> value = env("VERDICT_TEST_TIMEOUT");
    if (!value) return std::nullopt;
    double seconds = 0;
    const char* end = value->data() + value->size();
    const auto [stop, error] = std::from_chars(value->data(), end, seconds);
    if (value->empty() || error != std::errc{} || stop != end || !std::isfinite(seconds) ||
        seconds <= 0) {
        throw FatalError{"VERDICT_TEST_TIMEOUT must be a positive number of seconds, not `" +
                         *value + "`"};
    }
    // A day is far beyond any test, and keeps the duration in range.
    constexpr int a_day = 86400;
    if (seconds > a_day) {
        throw FatalError{"VERDICT_TEST_TIMEOUT must be at most " + std::to_string(a_day) +
                         " seconds (a day), not `" + *value + "`"};
    }
    const auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(seconds));
    return TestTimeout{std::move(*value), limit};
}

}  // namespace verdict::isolation
