/*
 * Reads the runner's settings through an EnvLookup and turns them into tags, time limits, a
 * shuffle seed, a thread count and a backtrace style. Most readers return either the value or a
 * BadSetting whose message is ready for the caller to report; tags and backtrace style have no
 * failing case. Numbers go through parse_decimal, and the messages here replace its error kinds
 * with wording that names the setting. Some readers use read_text, which drops values that are not
 * UTF-8, while the seed and backtrace readers look at the raw value.
 */
#include "options/settings.hpp"

#include <chrono>
#include <limits>
#include <string>
#include <utility>

#include "options/number.hpp"
#include "text/utf8.hpp"

namespace verdict {
namespace {

// A setting that is unset, or whose value is not text, counts as unset.
[[nodiscard]] std::optional<std::string> read_text(const EnvLookup& env, std::string_view name) {
    std::optional<std::string> value = env(name);
    if (value && !utf8::is_valid(*value)) return std::nullopt;
    return value;
}

// Milliseconds past what the duration type holds are the same as forever.
[[nodiscard]] std::chrono::milliseconds to_milliseconds(std::uint64_t count) {
    // Clamped before the cast, because a count above the signed maximum would otherwise come out
    // negative.
    constexpr auto most = static_cast<std::uint64_t>(std::chrono::milliseconds::max().count());
    return std::chrono::milliseconds(
        static_cast<std::chrono::milliseconds::rep>(count > most ? most : count));
}

[[nodiscard]] std::variant<std::uint64_t, BadSetting> read_duration_part(std::string_view setting,
                                                                         std::string_view part) {
    // Nothing is trimmed, so in "500, 2000" the second part starts with a space and is refused.
    const auto parsed = parse_decimal(part);
    if (const auto* millis = std::get_if<std::uint64_t>(&parsed)) return *millis;
    return BadSetting{"Duration value in variable " + std::string(setting) +
                      " is expected to be a number, but got " + std::string(part)};
}

}  // namespace

void read_tag_settings(const EnvLookup& env, Options& options) {
    if (const std::optional<std::string> value = read_text(env, tags_setting)) {
        std::string_view rest = *value;
        while (!rest.empty()) {
            // For "a, ~b" the words are "a", an empty one between comma and space, and "~b",
            // giving the tag "a" and the skipped tag "b". Words are appended to what `options`
            // already holds.
            const std::size_t end = rest.find_first_of(", ");
            const std::string_view word = rest.substr(0, end);
            // At the last word `end` is npos, and npos + 1 wraps to 0: nothing would be removed
            // and the loop would not end.
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (word.starts_with('~')) {
                // A lone "~" names no tag and is dropped.
                if (word.size() > 1) options.skip_tags.emplace_back(word.substr(1));
            } else if (!word.empty()) {
                options.tags.emplace_back(word);
            }
        }
    }
    const std::optional<std::string> list = read_text(env, list_tags_setting);
    // Assigned in either case, so an unset, empty or "0" setting turns off a flag set earlier.
    options.list_tags = list && !list->empty() && *list != "0";
}

std::variant<TimeLimit, BadSetting> read_time_limit(const EnvLookup& env, std::string_view setting,
                                                    TimeLimit fallback) {
    const std::optional<std::string> value = read_text(env, setting);
    if (!value) return fallback;
    // Only the first comma splits. A further one stays in the second part, so "1,2,3" fails on
    // "2,3" as not being a number.
    const std::size_t comma = value->find(',');
    if (comma == std::string::npos) {
        return BadSetting{"Duration variable " + std::string(setting) +
                          " expected to have 2 numbers separated by comma, but got " + *value};
    }
    const std::string_view text = *value;
    const auto warn = read_duration_part(setting, text.substr(0, comma));
    if (const auto* bad = std::get_if<BadSetting>(&warn)) return *bad;
    const auto critical = read_duration_part(setting, text.substr(comma + 1));
    if (const auto* bad = std::get_if<BadSetting>(&critical)) return *bad;
    const std::uint64_t warn_ms = std::get<std::uint64_t>(warn);
    const std::uint64_t critical_ms = std::get<std::uint64_t>(critical);
    // Equal limits are allowed: "500,500" passes and "2000,500" does not. The raw counts are
    // compared, before clamping could make two different ones equal.
    if (warn_ms > critical_ms) {
        return BadSetting{"Test execution warn time should be less or equal to the critical time"};
    }
    return TimeLimit{to_milliseconds(warn_ms), to_milliseconds(critical_ms)};
}

std::variant<TimeOptions, BadSetting> read_time_options(const EnvLookup& env, bool enforce) {
    TimeOptions time;
    time.enforce = enforce;
    // The pairs point at the fields of `time`, so each limit read lands in the result, and the
    // field's initial value is the fallback. The first bad setting ends the loop.
    for (auto [setting, limit] : {std::pair{unit_time_setting, &time.unit},
                                  std::pair{integration_time_setting, &time.integration},
                                  std::pair{example_time_setting, &time.example}}) {
        auto read = read_time_limit(env, setting, *limit);
        if (auto* bad = std::get_if<BadSetting>(&read)) return std::move(*bad);
        *limit = std::get<TimeLimit>(read);
    }
    return time;
}

std::variant<std::optional<std::uint64_t>, BadSetting> read_shuffle_seed(const EnvLookup& env) {
    // Read without the UTF-8 check: a value that is not text fails as a number and is reported
    // instead of counting as unset.
    const std::optional<std::string> value = env(shuffle_seed_setting);
    if (!value) return std::optional<std::uint64_t>{};
    const auto parsed = parse_decimal(*value);
    if (const auto* seed = std::get_if<std::uint64_t>(&parsed)) {
        return std::optional<std::uint64_t>{*seed};
    }
    return BadSetting{std::string(shuffle_seed_setting) + " is `" + *value +
                      "`, should be a number."};
}

std::variant<std::size_t, BadSetting> resolve_thread_count(const Options& options,
                                                           const EnvLookup& env,
                                                           unsigned hardware) {
    // An explicit count is returned as it is, before the environment is looked at, so a bad
    // setting does no harm then.
    if (options.test_threads) return *options.test_threads;
    const std::optional<std::string> value = read_text(env, threads_setting);
    if (!value) return hardware == 0 ? std::size_t{1} : std::size_t{hardware};
    // The limit is what size_t holds, so the cast at the end loses nothing.
    const auto parsed = parse_decimal(*value, std::numeric_limits<std::size_t>::max());
    const auto* count = std::get_if<std::uint64_t>(&parsed);
    if (count == nullptr || *count == 0) {
        return BadSetting{std::string(threads_setting) + " is `" + *value +
                          "`, should be a positive integer."};
    }
    return static_cast<std::size_t>(*count);
}

BacktraceStyle read_backtrace_style(const EnvLookup& env) {
    const std::optional<std::string> value = env(backtrace_setting);
    // An empty value is neither unset nor "0", so it selects Short.
    if (!value || *value == "0") return BacktraceStyle::Off;
    if (*value == "full") return BacktraceStyle::Full;
    return BacktraceStyle::Short;
}

}  // namespace verdict
