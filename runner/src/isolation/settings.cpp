#include "isolation/settings.hpp"

#include <cmath>
#include <locale>
#include <sstream>
#include <string_view>

#include "fatal.hpp"

namespace verdict::isolation {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal forms that std::from_chars reads for a non-negative number
// (digits, a point, an exponent; no sign, no space, no hex), converted in the
// classic locale: libc++ 16 has no floating-point std::from_chars.
std::optional<double> parse_seconds(std::string_view text) {
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && is_digit(text[at])) ++at;
        return at - from;
    };
    std::size_t mantissa = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits() == 0) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    std::istringstream stream{std::string(text)};
    stream.imbue(std::locale::classic());
    double seconds = 0;
    stream >> seconds;
    if (stream.fail()) return std::nullopt;
    return seconds;
}

}  // namespace

bool isolation_wanted(const Options& options, const EnvLookup& env) {
    if (options.force_run_in_process) return false;
    const std::optional<std::string> value = env("VERDICT_ISOLATE");
    return value && *value != "0";
}

std::optional<TestTimeout> test_timeout(const EnvLookup& env) {
    std::optional<std::string> value = env("VERDICT_TEST_TIMEOUT");
    if (!value) return std::nullopt;
    const std::optional<double> parsed = parse_seconds(*value);
    const double seconds = parsed.value_or(0);
    if (!parsed || !std::isfinite(seconds) || seconds <= 0) {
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
