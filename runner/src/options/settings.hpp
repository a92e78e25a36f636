#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "env.hpp"
#include "options/results.hpp"
#include "verdict/options.hpp"

namespace verdict {

inline constexpr std::string_view threads_setting = "VERDICT_TEST_THREADS";
inline constexpr std::string_view nocapture_setting = "VERDICT_NOCAPTURE";
inline constexpr std::string_view shuffle_setting = "VERDICT_SHUFFLE";
inline constexpr std::string_view shuffle_seed_setting = "VERDICT_SHUFFLE_SEED";
inline constexpr std::string_view unit_time_setting = "VERDICT_TEST_TIME_UNIT";
inline constexpr std::string_view integration_time_setting = "VERDICT_TEST_TIME_INTEGRATION";
inline constexpr std::string_view example_time_setting = "VERDICT_TEST_TIME_EXAMPLE";
inline constexpr std::string_view unstable_setting = "VERDICT_UNSTABLE";
inline constexpr std::string_view backtrace_setting = "VERDICT_BACKTRACE";
inline constexpr std::string_view tags_setting = "VERDICT_TAGS";
inline constexpr std::string_view list_tags_setting = "VERDICT_LIST_TAGS";

enum class BacktraceStyle { Off, Short, Full };

// VERDICT_BACKTRACE: off when unset or "0", every frame for "full", the
// frames of the test for any other value.
[[nodiscard]] BacktraceStyle read_backtrace_style(const EnvLookup& env);

// One kind's limits from a "{warn},{critical}" setting in milliseconds;
// `fallback` when the setting is unset or not valid UTF-8.
[[nodiscard]] std::variant<TimeLimit, BadSetting> read_time_limit(const EnvLookup& env,
                                                                  std::string_view setting,
                                                                  TimeLimit fallback);

// The limits of all three kinds, each from its own setting.
[[nodiscard]] std::variant<TimeOptions, BadSetting> read_time_options(const EnvLookup& env,
                                                                      bool enforce);

// The seed setting; absent when it is unset.
[[nodiscard]] std::variant<std::optional<std::uint64_t>, BadSetting> read_shuffle_seed(
    const EnvLookup& env);

// VERDICT_TAGS, words separated by commas or spaces: a word is a tag a test
// must carry one of, or with a leading `~` one it must not carry. And
// VERDICT_LIST_TAGS, set and not "0". Unset, or not valid UTF-8: no tags.
void read_tag_settings(const EnvLookup& env, Options& options);

// Thread count: options.test_threads, else VERDICT_TEST_THREADS (unset or not
// valid UTF-8: fall back), else `hardware` (0 means unknown -> 1).
[[nodiscard]] std::variant<std::size_t, BadSetting> resolve_thread_count(const Options& options,
                                                                         const EnvLookup& env,
                                                                         unsigned hardware);

}  // namespace verdict
