/*
 * Checks how the command line is parsed for the adopter entry, which accepts gated options that
 * the fixed list's entry refuses. Each test passes arguments and a fake environment through
 * parse_as to parse_command_line, then reads either the resulting options or the rejection text.
 * Where the two entries differ, some tests send the same input through the fixed list as a
 * contrast. The real environment is not consulted, so settings on the machine cannot change the
 * results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_helpers.hpp"

namespace verdict {
namespace {

using testing::describe;
using testing::fake_env;
using testing::options_of;
using testing::rejection_of;

using Args = std::vector<std::string>;

ParseResult parse_as(EntryKind entry, Args args, const EnvLookup& env) {
    // The parser expects the program name first. The list is taken by value, so a caller can pass
    // the same arguments to both entries.
    args.insert(args.begin(), "prog");
    return parse_command_line(args, env, entry);
}

// The default environment is empty, so an option accepted here owes nothing to an unlock setting.
ParseResult adopter(Args args, const EnvLookup& env = fake_env({})) {
    return parse_as(EntryKind::Adopter, std::move(args), env);
}

TEST(AdopterEntry, EveryGatedOptionWorksWithoutZOrTheUnlockSetting) {
    const Args args{"--force-run-in-process",
                    "--exclude-should-panic",
                    "--fail-fast",
                    "--ensure-time",
                    "--shuffle-seed",
                    "7",
                    "--format",
                    "junit"};
    const Options options = options_of(adopter(args));
    EXPECT_EQ(options.entry, EntryKind::Adopter);
    EXPECT_TRUE(options.force_run_in_process);
    EXPECT_TRUE(options.exclude_should_panic);
    EXPECT_TRUE(options.fail_fast);
    ASSERT_TRUE(options.time_options.has_value());
    EXPECT_TRUE(options.time_options->enforce);
    // No --shuffle was given: the seed alone turns shuffling on.
    EXPECT_TRUE(options.shuffle);
    EXPECT_EQ(options.shuffle_seed, 7U);
    EXPECT_EQ(options.format, Format::Junit);

    // The same command line through the fixed list's entry is still refused.
    EXPECT_EQ(rejection_of(parse_as(EntryKind::FixedList, args, fake_env({}))),
              "The \"force-run-in-process\" flag is only accepted on the nightly compiler with -Z "
              "unstable-options");
}

// Tries the options separately, since in a combined command line one option could hide that
// another needs unlocking. Both spellings of --format are covered.
TEST(AdopterEntry, EachGatedOptionAloneIsAccepted) {
    const Args cases[] = {
        {"--report-time"},  {"--shuffle"},   {"--format", "json"},
        {"--format=junit"}, {"--fail-fast"}, {"--ensure-time", "--report-time"},
    };
    for (const Args& args : cases) {
        const ParseResult result = adopter(args);
        EXPECT_TRUE(std::holds_alternative<Options>(result))
            << args.front() << ": " << describe(result);
    }
}

TEST(AdopterEntry, ZIsAcceptedWithoutTheSettingButItsValueIsStillChecked) {
    EXPECT_EQ(options_of(adopter({"-Z", "unstable-options", "--format", "json"})).format,
              Format::Json);
    // Being allowed to use -Z does not make every value valid: an unknown one and a missing one
    // are refused with different texts.
    EXPECT_EQ(rejection_of(adopter({"-Z", "nightly"})), "Unrecognized option to `Z`");
    EXPECT_EQ(rejection_of(adopter({"-Z"})), "Argument to option 'Z' missing");
}

TEST(AdopterEntry, ShuffleSettingsAreReadWithoutZ) {
    EXPECT_TRUE(options_of(adopter({}, fake_env({{"VERDICT_SHUFFLE", "1"}}))).shuffle);
    // The value counts, not just the presence of the variable: "0" leaves shuffling off.
    EXPECT_FALSE(options_of(adopter({}, fake_env({{"VERDICT_SHUFFLE", "0"}}))).shuffle);
    const Options seeded = options_of(adopter({}, fake_env({{"VERDICT_SHUFFLE_SEED", "42"}})));
    EXPECT_TRUE(seeded.shuffle);
    EXPECT_EQ(seeded.shuffle_seed, 42U);
    // The fixed list reads neither without experimental options.
    EXPECT_FALSE(
        options_of(parse_as(EntryKind::FixedList, {},
                            fake_env({{"VERDICT_SHUFFLE", "1"}, {"VERDICT_SHUFFLE_SEED", "42"}})))
            .shuffle);
}

TEST(AdopterEntry, OtherChecksKeepTheirOrderAndTexts) {
    // Where a case holds two mistakes, the expected message shows which check comes first: the
    // clash of the ignore options is reported before the bad format, and zero threads before the
    // unknown color. The other cases hold one mistake and pin its text.
    const struct {
        Args args;
        std::string message;
    } cases[] = {
        {{"--include-ignored", "--ignored", "--format", "xml"},
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--shuffle-seed", "x"},
         "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        {{"--format", "xml"},
         "argument for --format must be pretty, terse, json or junit (was xml)"},
        {{"--test-threads", "0", "--color", "blue"}, "argument for --test-threads must not be 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(rejection_of(adopter(c.args)), c.message);
}

}  // namespace
}  // namespace verdict
