/*
 * Checks how VERDICT_ environment settings are read and how they combine with command-line
 * options. Tests either build an environment, run parse and look at the resulting Options or
 * BadSetting, or call the backtrace, time-limit and thread-count readers directly. An option takes
 * precedence over its setting, and the shuffle and time settings matter just when experimental
 * options are on. To show that a setting is not consulted, tests give it an invalid or opposite
 * value that would change the outcome. Unset, empty and non-UTF-8 values are kept apart, because
 * the settings treat them differently.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "options/settings.hpp"
#include "parse_helpers.hpp"

namespace verdict {
namespace {

using std::chrono::milliseconds;
using testing::bad_setting_of;
using testing::fake_env;
using testing::options_of;
using testing::parse;
using testing::unlocked_env;

using Args = std::vector<std::string>;

// An empty optional means that the setting is absent, which is not the same as a value of "".
struct FlagCase {
    std::optional<std::string> value;
    bool expected;
};

TEST(CaptureSetting, TurnsCaptureOffUnlessExactlyZero) {
    // The comparison is with the single character 0, without trimming and without reading the
    // value as a number or a word. So 00, a 0 after a space, false and even an empty value turn
    // capture off just as 1 does.
    const FlagCase cases[] = {
        {std::nullopt, false}, {"0", false}, {"1", true},     {"", true},
        {"00", true},          {" 0", true}, {"false", true},
    };
    for (const auto& [value, expected] : cases) {
        const EnvLookup env = value ? fake_env({{"VERDICT_NOCAPTURE", *value}}) : fake_env({});
        EXPECT_EQ(options_of(parse({}, env)).nocapture, expected)
            << ::testing::PrintToString(value);
    }
}

TEST(BacktraceSetting, OffUnsetOrZeroFullForFullShortOtherwise) {
    struct Case {
        std::optional<std::string> value;
        BacktraceStyle expected;
    };
    // Matching is exact, so FULL and 00 fall to Short. The byte \xff is not valid UTF-8, yet it
    // counts as a set value here and gives Short, whereas read_time_limit treats such a value as
    // unset.
    const Case cases[] = {
        {std::nullopt, BacktraceStyle::Off}, {"0", BacktraceStyle::Off},
        {"full", BacktraceStyle::Full},      {"1", BacktraceStyle::Short},
        {"", BacktraceStyle::Short},         {"FULL", BacktraceStyle::Short},
        {"00", BacktraceStyle::Short},       {"\xff", BacktraceStyle::Short},
    };
    for (const auto& [value, expected] : cases) {
        const EnvLookup env = value ? fake_env({{"VERDICT_BACKTRACE", *value}}) : fake_env({});
        EXPECT_EQ(read_backtrace_style(env), expected) << ::testing::PrintToString(value);
    }
}

TEST(CaptureSetting, IsNotReadWhenAnOptionTurnsCaptureOff) {
    // 0 would leave capture on, so a true result has to come from the option.
    const EnvLookup keep_capture = fake_env({{"VERDICT_NOCAPTURE", "0"}});
    EXPECT_TRUE(options_of(parse({"--no-capture"}, keep_capture)).nocapture);
    EXPECT_TRUE(options_of(parse({"--nocapture"}, keep_capture)).nocapture);
}

TEST(ShuffleSetting, ShufflesUnlessExactlyZeroWithExperimentalOptions) {
    const FlagCase cases[] = {
        {std::nullopt, false}, {"0", false}, {"1", true}, {"", true}, {"no", true},
    };
    for (const auto& [value, expected] : cases) {
        // The unlocked environment is combined with -Z in each row, because the setting is ignored
        // without it.
        const EnvLookup env = value ? unlocked_env({{"VERDICT_SHUFFLE", *value}}) : unlocked_env();
        EXPECT_EQ(options_of(parse({"-Zunstable-options"}, env)).shuffle, expected)
            << ::testing::PrintToString(value);
    }
}

TEST(ShuffleSetting, IsReadOnlyWithExperimentalOptionsAndWithoutTheFlag) {
    // Unlocking through the environment is not enough: without -Z the setting has no effect. In
    // the second call the flag beats a setting of 0.
    EXPECT_FALSE(options_of(parse({}, unlocked_env({{"VERDICT_SHUFFLE", "1"}}))).shuffle);
    EXPECT_TRUE(options_of(parse({"-Zunstable-options", "--shuffle"},
                                 unlocked_env({{"VERDICT_SHUFFLE", "0"}})))
                    .shuffle);
}

TEST(ShuffleSeedSetting, SuppliesTheSeedAndShuffles) {
    // The seed setting follows the same rules as the option: a leading plus is accepted, and a
    // seed turns shuffling on by itself, with neither --shuffle nor VERDICT_SHUFFLE given.
    const Options options =
        options_of(parse({"-Zunstable-options"}, unlocked_env({{"VERDICT_SHUFFLE_SEED", "+42"}})));
    EXPECT_EQ(options.shuffle_seed, 42U);
    EXPECT_TRUE(options.shuffle);
}

TEST(ShuffleSeedSetting, InvalidValueIsABadSettingNamingItsValue) {
    // One message covers text, emptiness, a sign and overflow (2^64), while the --shuffle-seed
    // option adds the reason for the failure. The result is a BadSetting, which keeps a faulty
    // environment distinct from a faulty command line.
    const std::string values[] = {"x", "", "-1", "18446744073709551616"};
    for (const std::string& value : values) {
        EXPECT_EQ(bad_setting_of(parse({"-Zunstable-options"},
                                       unlocked_env({{"VERDICT_SHUFFLE_SEED", value}}))),
                  "VERDICT_SHUFFLE_SEED is `" + value + "`, should be a number.");
    }
}

TEST(ShuffleSeedSetting, IsReadOnlyWithExperimentalOptionsAndWithoutTheOption) {
    // The value x gives a BadSetting whenever it is read, so getting Options back shows that it
    // was skipped, first for want of -Z and then because the option supplied 5.
    const EnvLookup invalid = unlocked_env({{"VERDICT_SHUFFLE_SEED", "x"}});
    const Options locked = options_of(parse({}, invalid));
    EXPECT_FALSE(locked.shuffle_seed.has_value());
    EXPECT_FALSE(locked.shuffle);
    EXPECT_EQ(
        options_of(parse({"-Zunstable-options", "--shuffle-seed", "5"}, invalid)).shuffle_seed, 5U);
}

TEST(TimeSettings, DefaultsApplyWhenUnsetAndOnlyEnsureTimeEnforces) {
    // Both time options fill time_options with the same kind of limits; enforce is what tells them
    // apart. Unit tests default to tighter limits than integration tests and examples, 50 and 100
    // ms against 500 and 1000 ms.
    const Options report =
        options_of(parse({"-Zunstable-options", "--report-time"}, unlocked_env()));
    ASSERT_TRUE(report.time_options.has_value());
    EXPECT_FALSE(report.time_options->enforce);
    EXPECT_EQ(report.time_options->unit.warn, milliseconds(50));
    EXPECT_EQ(report.time_options->unit.critical, milliseconds(100));
    EXPECT_EQ(report.time_options->integration.warn, milliseconds(500));
    EXPECT_EQ(report.time_options->integration.critical, milliseconds(1000));
    EXPECT_EQ(report.time_options->example.warn, milliseconds(500));
    EXPECT_EQ(report.time_options->example.critical, milliseconds(1000));

    const Options ensure =
        options_of(parse({"-Zunstable-options", "--ensure-time"}, unlocked_env()));
    ASSERT_TRUE(ensure.time_options.has_value());
    EXPECT_TRUE(ensure.time_options->enforce);
}

TEST(TimeSettings, EachKindReadsItsOwnSetting) {
    // The three pairs differ so that a limit read from the wrong setting would show. They also
    // cover a leading plus in +30 and equal limits in 7,7, since warn may be as large as critical.
    const Options options =
        options_of(parse({"-Zunstable-options", "--report-time"},
                         unlocked_env({{"VERDICT_TEST_TIME_UNIT", "1,2"},
                                       {"VERDICT_TEST_TIME_INTEGRATION", "+30,40"},
                                       {"VERDICT_TEST_TIME_EXAMPLE", "7,7"}})));
    ASSERT_TRUE(options.time_options.has_value());
    EXPECT_EQ(options.time_options->unit.warn, milliseconds(1));
    EXPECT_EQ(options.time_options->unit.critical, milliseconds(2));
    EXPECT_EQ(options.time_options->integration.warn, milliseconds(30));
    EXPECT_EQ(options.time_options->integration.critical, milliseconds(40));
    EXPECT_EQ(options.time_options->example.warn, milliseconds(7));
    EXPECT_EQ(options.time_options->example.critical, milliseconds(7));
}

TEST(TimeSettings, AreNotReadWithoutATimeOption) {
    // 500 has no comma and would be a BadSetting if it were read.
    const Options options = options_of(
        parse({"-Zunstable-options"}, unlocked_env({{"VERDICT_TEST_TIME_UNIT", "500"}})));
    EXPECT_FALSE(options.time_options.has_value());
}

TEST(TimeSettings, InvalidValuesAreBadSettingsWithTheirTexts) {
    // The value is split at the first comma, so 5,b,c gives 5 and b,c. The warn part is parsed
    // first, which is why x,y names x. Nothing is trimmed: " 5" fails, and its space appears in
    // the message. In 20,10 both parts are numbers, but warn exceeds critical.
    const std::pair<std::string, std::string> cases[] = {
        {"500",
         "Duration variable VERDICT_TEST_TIME_INTEGRATION expected to have 2 numbers "
         "separated by comma, but got 500"},
        {"",
         "Duration variable VERDICT_TEST_TIME_INTEGRATION expected to have 2 numbers "
         "separated by comma, but got "},
        {"a,5",
         "Duration value in variable VERDICT_TEST_TIME_INTEGRATION is expected to be a "
         "number, but got a"},
        {"5,b,c",
         "Duration value in variable VERDICT_TEST_TIME_INTEGRATION is expected to be a "
         "number, but got b,c"},
        {"5,",
         "Duration value in variable VERDICT_TEST_TIME_INTEGRATION is expected to be a "
         "number, but got "},
        {" 5,6",
         "Duration value in variable VERDICT_TEST_TIME_INTEGRATION is expected to be a "
         "number, but got  5"},
        {"x,y",
         "Duration value in variable VERDICT_TEST_TIME_INTEGRATION is expected to be a "
         "number, but got x"},
        {"20,10", "Test execution warn time should be less or equal to the critical time"},
    };
    for (const auto& [value, message] : cases) {
        // The reader is called directly, so neither -Z nor a time option is needed. The limit
        // passed last is a fallback and must not replace a value that is set but malformed.
        const auto read = read_time_limit(fake_env({{"VERDICT_TEST_TIME_INTEGRATION", value}}),
                                          "VERDICT_TEST_TIME_INTEGRATION",
                                          TimeLimit{milliseconds(1), milliseconds(2)});
        ASSERT_TRUE(std::holds_alternative<BadSetting>(read)) << value;
        EXPECT_EQ(std::get<BadSetting>(read).message, message);
    }
}

TEST(TimeSettings, UnitSettingIsCheckedBeforeTheOthers) {
    // Both settings are faulty in different ways, so the message shows which one was read first:
    // 9,1 breaks the order of limits, while x would be reported for its missing comma.
    const EnvLookup env =
        unlocked_env({{"VERDICT_TEST_TIME_UNIT", "9,1"}, {"VERDICT_TEST_TIME_INTEGRATION", "x"}});
    EXPECT_EQ(bad_setting_of(parse({"-Zunstable-options", "--ensure-time"}, env)),
              "Test execution warn time should be less or equal to the critical time");
}

// The byte \xFF cannot occur in UTF-8, so the value is treated as unset and the fallback is
// returned unchanged. Parsed as ordinary text, its first part would be refused as not a number.
TEST(TimeSettings, NonUtf8ValueLeavesTheDefault) {
    const TimeLimit fallback{milliseconds(3), milliseconds(4)};
    const auto read = read_time_limit(fake_env({{"VERDICT_TEST_TIME_UNIT", "\xFF,1"}}),
                                      "VERDICT_TEST_TIME_UNIT", fallback);
    ASSERT_TRUE(std::holds_alternative<TimeLimit>(read));
    EXPECT_EQ(std::get<TimeLimit>(read).warn, milliseconds(3));
    EXPECT_EQ(std::get<TimeLimit>(read).critical, milliseconds(4));
}

// 2^64 - 1 does not fit a signed 64-bit count of milliseconds. Wrapped, it would become -1, fall
// below the warn limit of 1 and be refused; clamped to the maximum, it stays a valid, very long
// limit.
TEST(TimeSettings, HugeDurationsSaturateInsteadOfWrapping) {
    const auto read =
        read_time_limit(fake_env({{"VERDICT_TEST_TIME_UNIT", "1,18446744073709551615"}}),
                        "VERDICT_TEST_TIME_UNIT", TimeLimit{milliseconds(1), milliseconds(2)});
    ASSERT_TRUE(std::holds_alternative<TimeLimit>(read));
    EXPECT_EQ(std::get<TimeLimit>(read).critical, milliseconds::max());
}

TEST(ThreadCount, PrefersTheOptionThenTheSettingThenTheHardware) {
    // The setting is invalid and the hardware count is 8, so the result 3 shows that the option is
    // used without reading the setting.
    Options with_option;
    with_option.test_threads = 3;
    const EnvLookup invalid = fake_env({{"VERDICT_TEST_THREADS", "x"}});
    const auto chosen = resolve_thread_count(with_option, invalid, 8);
    ASSERT_TRUE(std::holds_alternative<std::size_t>(chosen));
    EXPECT_EQ(std::get<std::size_t>(chosen), 3U);

    struct Case {
        std::optional<std::string> value;
        unsigned hardware;
        std::size_t expected;
    };
    // Without a usable setting the hardware count is taken, and a count of 0 is raised to 1 so
    // that there is at least one thread. Bytes that are not UTF-8 count as unset, which gives 6
    // for a hardware count of 6.
    const Case cases[] = {
        {std::nullopt, 8, 8}, {std::nullopt, 0, 1}, {"4", 8, 4},
        {"+2", 8, 2},         {"\xFF\xFE", 6, 6},   {"1", 0, 1},
    };
    for (const auto& [value, hardware, expected] : cases) {
        const EnvLookup env = value ? fake_env({{"VERDICT_TEST_THREADS", *value}}) : fake_env({});
        const auto count = resolve_thread_count(Options{}, env, hardware);
        ASSERT_TRUE(std::holds_alternative<std::size_t>(count)) << ::testing::PrintToString(value);
        EXPECT_EQ(std::get<std::size_t>(count), expected) << ::testing::PrintToString(value);
    }
}

TEST(ThreadCount, SettingThatIsNotAPositiveIntegerIsABadSetting) {
    // Zero is refused along with signs, text, fractions and overflow. These values are readable
    // text, so they are errors rather than a reason to fall back to the hardware count of 4.
    const std::string values[] = {"0", "-1", "abc", "", "2.5", "99999999999999999999999"};
    for (const std::string& value : values) {
        const auto count =
            resolve_thread_count(Options{}, fake_env({{"VERDICT_TEST_THREADS", value}}), 4);
        ASSERT_TRUE(std::holds_alternative<BadSetting>(count)) << value;
        EXPECT_EQ(std::get<BadSetting>(count).message,
                  "VERDICT_TEST_THREADS is `" + value + "`, should be a positive integer.");
    }
}

}  // namespace
}  // namespace verdict

namespace verdict {
namespace {

TEST(TagSettings, SplitIntoWantedAndUnwantedTags) {
    // Commas and spaces both separate tags, and a leading ~ sends a tag to skip_tags without the
    // mark. Empty pieces and a lone ~ are dropped, so " ,db,, ~ ~x," leaves db wanted and x
    // unwanted. A value that is not UTF-8 gives no tags.
    const struct {
        std::optional<std::string> value;
        std::vector<std::string> tags;
        std::vector<std::string> skip_tags;
    } cases[] = {
        {std::nullopt, {}, {}},
        {"", {}, {}},
        {"db", {"db"}, {}},
        {"db,net ~slow", {"db", "net"}, {"slow"}},
        {" ,db,, ~ ~x,", {"db"}, {"x"}},
        {"\xff", {}, {}},
    };
    for (const auto& c : cases) {
        const EnvLookup env = c.value ? fake_env({{"VERDICT_TAGS", *c.value}}) : fake_env({});
        const Options options = options_of(parse({}, env));
        EXPECT_EQ(options.tags, c.tags) << ::testing::PrintToString(c.value);
        EXPECT_EQ(options.skip_tags, c.skip_tags) << ::testing::PrintToString(c.value);
    }
}

TEST(TagSettings, ListingShowsTagsUnlessUnsetEmptyOrZero) {
    // An empty value means off here, unlike VERDICT_NOCAPTURE and VERDICT_SHUFFLE, where it means
    // on.
    const FlagCase cases[] = {{std::nullopt, false}, {"", false}, {"0", false}, {"1", true}};
    for (const auto& [value, expected] : cases) {
        const EnvLookup env = value ? fake_env({{"VERDICT_LIST_TAGS", *value}}) : fake_env({});
        EXPECT_EQ(options_of(parse({}, env)).list_tags, expected)
            << ::testing::PrintToString(value);
    }
}

}  // namespace
}  // namespace verdict
