/*
 * Pins down how an argument list and an environment lookup become Options, a help request, a
 * rejection or a bad setting. Splitting arguments into options, values and filters comes first,
 * then the help request, then the checks on options in a fixed order. A case passes its arguments
 * through parse or parse_command_line and unwraps the expected outcome for comparison. Messages
 * are compared whole, so a changed word in one fails here. Experimental options need two keys, an
 * unlocking environment and -Z unstable-options, and several cases supply just one of them to show
 * that it is not enough.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_helpers.hpp"

namespace verdict {
namespace {

using testing::bad_setting_of;
using testing::describe;
using testing::fake_env;
using testing::options_of;
using testing::parse;
using testing::rejection_of;
using testing::unlocked_env;

using Args = std::vector<std::string>;

// An empty list has no program name to take, so "..." stands in for it. The call goes to
// parse_command_line directly because parse supplies the name "prog" itself. The optional fields
// must stay empty rather than hold a default, so that later code can tell an omitted option from a
// given one; resolve_thread_count, for one, then turns to other sources.
TEST(ParseCommandLine, NoArgumentsAtAllGiveTheDefaultsAndPlaceholderName) {
    const Options options = options_of(parse_command_line({}, fake_env({})));
    EXPECT_EQ(options.program_name, "...");
    EXPECT_FALSE(options.list);
    EXPECT_TRUE(options.filters.empty());
    EXPECT_TRUE(options.run_tests);
    EXPECT_FALSE(options.run_benchmarks);
    EXPECT_EQ(options.format, Format::Pretty);
    EXPECT_EQ(options.color, ColorChoice::Auto);
    EXPECT_FALSE(options.nocapture);
    EXPECT_EQ(options.run_ignored, RunIgnored::No);
    EXPECT_FALSE(options.shuffle);
    EXPECT_FALSE(options.time_options.has_value());
    EXPECT_FALSE(options.test_threads.has_value());
    EXPECT_FALSE(options.allow_unstable);
}

TEST(ParseCommandLine, KeepsTheProgramNameAsGiven) {
    const Args args{"/path/to/runner"};
    EXPECT_EQ(options_of(parse_command_line(args, fake_env({}))).program_name, "/path/to/runner");
}

// One argument list, without a program name, and the complete message it must produce.
struct RejectionCase {
    Args args;
    std::string message;
};

// These faults are found while the arguments are being split, before an option's value is judged:
// -Z a -Zb is reported as a repeat, although neither a nor b is a value that -Z accepts. The
// message names the option without its leading dashes, and a long name stops at the equals sign.
TEST(ParseCommandLine, MalformedUnknownAndRepeatedOptionsAreRejected) {
    // Two dashes are removed and the rest is the name, so ---list yields '-list' and --=1 an empty
    // name. After a single dash each character is looked up as a letter: -h=1 accepts h and then
    // fails on '='. The two bytes \xC3\xA9 form one UTF-8 character and are reported together.
    // Names must match in case and in full, so --nocap is no short form of --nocapture, and Z
    // exists just as a letter. Short and long spellings share one count, which makes -h --help a
    // repeat.
    const RejectionCase cases[] = {
        {{"--bogus"}, "Unrecognized option: 'bogus'"},
        {{"--bogus=1"}, "Unrecognized option: 'bogus'"},
        {{"--=1"}, "Unrecognized option: ''"},
        {{"---list"}, "Unrecognized option: '-list'"},
        {{"--LIST"}, "Unrecognized option: 'LIST'"},
        {{"-x"}, "Unrecognized option: 'x'"},
        {{"-qx"}, "Unrecognized option: 'x'"},
        {{"-h=1"}, "Unrecognized option: '='"},
        {{"-\xC3\xA9"}, "Unrecognized option: '\xC3\xA9'"},
        {{"--Z"}, "Unrecognized option: 'Z'"},
        {{"-Zunstable-options", "--nocap"}, "Unrecognized option: 'nocap'"},
        {{"--logfile"}, "Argument to option 'logfile' missing"},
        {{"--skip"}, "Argument to option 'skip' missing"},
        {{"--list", "--test-threads"}, "Argument to option 'test-threads' missing"},
        {{"-Z"}, "Argument to option 'Z' missing"},
        {{"-qZ"}, "Argument to option 'Z' missing"},
        {{"--list=yes"}, "Option 'list' does not take an argument"},
        {{"--help=1"}, "Option 'help' does not take an argument"},
        {{"--quiet="}, "Option 'quiet' does not take an argument"},
        {{"--list", "--list"}, "Option 'list' given more than once"},
        {{"-h", "--help"}, "Option 'help' given more than once"},
        {{"-qq"}, "Option 'quiet' given more than once"},
        {{"-q", "--quiet"}, "Option 'quiet' given more than once"},
        {{"-Z", "a", "-Zb"}, "Option 'Z' given more than once"},
        {{"--color=auto", "--color", "never"}, "Option 'color' given more than once"},
        {{"--nocapture", "--nocapture"}, "Option 'nocapture' given more than once"},
        {{"--shuffle-seed", "1", "--shuffle-seed=1"}, "Option 'shuffle-seed' given more than once"},
        // The first fault in argument order wins.
        {{"--list", "--list", "--bogus"}, "Option 'list' given more than once"},
        {{"--bogus", "--list", "--list"}, "Unrecognized option: 'bogus'"},
        // Malformed arguments are refused before --help is looked at.
        {{"--help", "--bogus"}, "Unrecognized option: 'bogus'"},
        {{"-h", "--logfile"}, "Argument to option 'logfile' missing"},
    };
    for (const auto& [args, message] : cases) {
        // Several rows expect the same message, so the printed arguments are what identifies a
        // failing row.
        EXPECT_EQ(rejection_of(parse(args)), message) << ::testing::PrintToString(args);
    }
}

// Options are still recognised after a free argument, as --exact after abc shows. The first --
// ends option parsing and is itself dropped; the second one, like --list and -q, is kept as a
// filter. An empty argument and a lone dash are filters too, not malformed options.
TEST(ParseCommandLine, FreeArgumentsAndEverythingAfterDoubleDashAreFilters) {
    const Options options =
        options_of(parse({"", "-", "abc", "--exact", "--", "--list", "-q", "--"}));
    EXPECT_EQ(options.filters, (Args{"", "-", "abc", "--list", "-q", "--"}));
    EXPECT_TRUE(options.exact);
    EXPECT_FALSE(options.list);
    EXPECT_EQ(options.format, Format::Pretty);
}

TEST(ParseCommandLine, ValuesFollowAnEqualsSignOrComeFromTheNextArgument) {
    // --skip may be repeated and keeps its values in order, while a second --color or
    // --shuffle-seed is refused. A value runs from the first equals sign to the end, so --skip=x=y
    // gives x=y, and --skip= gives an empty value instead of taking the next argument or reporting
    // a missing one.
    const Options options = options_of(
        parse({"--skip=a", "--skip", "b", "--skip", "--list", "--skip=", "--skip=x=y", "f"}));
    // The argument after --skip is its value even when it looks like an option.
    EXPECT_EQ(options.skip, (Args{"a", "b", "--list", "", "x=y"}));
    EXPECT_FALSE(options.list);
    EXPECT_EQ(options.filters, (Args{"f"}));
}

TEST(ParseCommandLine, ShortLettersCanBeClustered) {
    // h takes no value, so it works at either end of a cluster.
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parse({"-qh"})));
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parse({"-hq"})));

    // Z takes a value, so it swallows the rest of its cluster: after q has asked for the terse
    // format, everything behind Z is the text unstable-options, not further letters.
    const Options joined = options_of(parse({"-qZunstable-options"}, unlocked_env()));
    EXPECT_TRUE(joined.allow_unstable);
    EXPECT_EQ(joined.format, Format::Terse);

    // With nothing left in the cluster, Z takes the next argument instead. f remains a filter,
    // which shows that exactly one argument was consumed.
    const Options separate = options_of(parse({"-qZ", "unstable-options", "f"}, unlocked_env()));
    EXPECT_TRUE(separate.allow_unstable);
    EXPECT_EQ(separate.filters, (Args{"f"}));
}

// Once the arguments are well formed, a help request returns before values, gates and exclusions
// are checked. Each list but the first holds at least one fault that would be rejected without the
// help flag, for example 0 for --test-threads or -Z in an environment that does not unlock it.
TEST(ParseCommandLine, HelpWinsOverEveryOptionCheck) {
    const Args cases[] = {
        {"--help"},
        {"--include-ignored", "--ignored", "-h"},
        {"--color", "blue", "--help"},
        {"--test-threads", "0", "--format", "xml", "--help"},
        {"-Z", "unstable-options", "--help"},
        {"--shuffle-seed", "x", "--report-time", "--help"},
    };
    // Neither value is valid for its setting, as 500 lacks a comma and x is not a number, so
    // reading the settings ahead of the help request could surface as a BadSetting.
    const EnvLookup invalid_settings =
        fake_env({{"VERDICT_TEST_TIME_UNIT", "500"}, {"VERDICT_SHUFFLE_SEED", "x"}});
    for (const Args& args : cases) {
        const ParseResult result = parse(args, invalid_settings);
        // get_if leaves the result intact and gives null on a mismatch, so the assertion can
        // describe the actual outcome and end the test before help is dereferenced.
        const auto* help = std::get_if<HelpRequested>(&result);
        ASSERT_NE(help, nullptr) << ::testing::PrintToString(args) << ": " << describe(result);
        EXPECT_EQ(help->program_name, "prog");
    }
}

// Behind -- even --help loses its meaning, so the result holds Options and not HelpRequested.
TEST(ParseCommandLine, HelpAfterDoubleDashIsAFilter) {
    EXPECT_EQ(options_of(parse({"--", "--help"})).filters, (Args{"--help"}));
}

TEST(ParseCommandLine, HelpWithoutArgumentsNamesThePlaceholderProgram) {
    // The first argument is present but empty. It still counts as the program name and is kept as
    // it is; "..." is for a list that has no first argument at all.
    const Args args{"", "-h"};
    const ParseResult result = parse_command_line(args, fake_env({}));
    ASSERT_TRUE(std::holds_alternative<HelpRequested>(result));
    EXPECT_EQ(std::get<HelpRequested>(result).program_name, "");
}

// A well-formed argument list that a later check refuses. unlocked picks the environment: true
// gives one that permits -Z unstable-options, false an empty one.
struct CheckCase {
    Args args;
    bool unlocked;
    std::string message;
};

// The first rows separate the two halves of the gate. -Z unstable-options fails in an empty
// environment, and --force-run-in-process fails in an unlocked one when -Z is absent. The gate
// comes before the value: --shuffle-seed x without -Z is refused for the gate, and its bad number
// is reported once -Z is given.
TEST(ParseCommandLine, EachOptionCheckHasItsMessage) {
    // Numbers are unsigned with an optional plus sign, so +0 is read as zero and gets the zero
    // message, while -1 fails as an invalid digit. 18446744073709551616 is 2^64, one more than a
    // 64-bit seed can hold. An empty value has a reason of its own. Words are compared exactly:
    // Always is not always, and the trailing space in "unstable-options " makes it an unknown -Z
    // value.
    const CheckCase cases[] = {
        {{"-Z", "unstable-options"},
         false,
         "the option `Z` is only accepted on the nightly compiler"},
        {{"-Z", "unstable"}, true, "Unrecognized option to `Z`"},
        {{"-Zunstable-options "}, true, "Unrecognized option to `Z`"},
        {{"--force-run-in-process"},
         true,
         "The \"force-run-in-process\" flag is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"--exclude-should-panic"},
         false,
         "The \"exclude-should-panic\" flag is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"--fail-fast"},
         false,
         "The \"fail-fast\" flag is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"--report-time"},
         false,
         "The \"report-time\" flag is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"--ensure-time"},
         false,
         "The \"ensure-time\" flag is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"--shuffle"},
         true,
         "The \"shuffle\" flag is only accepted on the nightly compiler with -Z unstable-options"},
        {{"--shuffle-seed", "x"},
         true,
         "The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z "
         "unstable-options"},
        {{"-Zunstable-options", "--shuffle-seed", "x"},
         true,
         "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        {{"-Zunstable-options", "--shuffle-seed="},
         true,
         "argument for --shuffle-seed must be a number (error: cannot parse integer from empty "
         "string)"},
        {{"-Zunstable-options", "--shuffle-seed", "18446744073709551616"},
         true,
         "argument for --shuffle-seed must be a number (error: number too large to fit in target "
         "type)"},
        {{"--include-ignored", "--ignored"},
         false,
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--test-threads", "0"}, false, "argument for --test-threads must not be 0"},
        {{"--test-threads=+0"}, false, "argument for --test-threads must not be 0"},
        {{"--test-threads=abc"},
         false,
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "-1"},
         false,
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads="},
         false,
         "argument for --test-threads must be a number > 0 (error: cannot parse integer from "
         "empty string)"},
        {{"--test-threads", "99999999999999999999"},
         false,
         "argument for --test-threads must be a number > 0 (error: number too large to fit in "
         "target type)"},
        {{"--color", "blue"},
         false,
         "argument for --color must be auto, always, or never (was blue)"},
        {{"--color="}, false, "argument for --color must be auto, always, or never (was )"},
        {{"--color", "Always"},
         false,
         "argument for --color must be auto, always, or never (was Always)"},
        {{"--format", "xml"},
         false,
         "argument for --format must be pretty, terse, json or junit (was xml)"},
        {{"--format", "json"},
         true,
         "The \"json\" format is only accepted on the nightly compiler with -Z unstable-options"},
        {{"--format=junit"},
         false,
         "The \"junit\" format is only accepted on the nightly compiler with -Z unstable-options"},
    };
    for (const auto& [args, unlocked, message] : cases) {
        // This is the environment half of the gate; rows that also need -Z list it in their
        // arguments.
        const EnvLookup env = unlocked ? unlocked_env() : fake_env({});
        EXPECT_EQ(rejection_of(parse(args, env)), message) << ::testing::PrintToString(args);
    }
}

// Each list holds one fault per check, in check order. All faults are given
// at once, in reverse, so the earliest check must report; dropping that fault
// must hand the report to the next check.
void expect_reported_in_check_order(std::vector<std::pair<Args, std::string>> faults,
                                    const Args& common, const EnvLookup& env) {
    // Each pass runs one parse and removes one fault, so eight faults are tried together, then
    // seven, down to one. The last pass shows that the final check still reports when nothing else
    // is wrong.
    while (!faults.empty()) {
        Args args = common;
        // A parser that checked in argument order would report the last fault of the list, which
        // this loop puts first. common stays in front of the faults, so the options it holds are
        // present in every pass.
        for (auto fault = faults.rbegin(); fault != faults.rend(); ++fault) {
            args.insert(args.end(), fault->first.begin(), fault->first.end());
        }
        const ParseResult result = parse(args, env);
        // Faults in arguments and faults in environment settings arrive as different alternatives
        // of the result. Both are reduced to their message so that one list can mix them.
        const std::string reported = std::holds_alternative<BadSetting>(result)
                                         ? bad_setting_of(result)
                                         : rejection_of(result);
        EXPECT_EQ(reported, faults.front().second) << ::testing::PrintToString(args);
        // The front fault is the one just expected. Erasing it hands the turn to the next check
        // and also brings the loop to its end.
        faults.erase(faults.begin());
    }
}

// The environment is unlocked but no pass has a valid -Z, so the gates stay shut throughout. In
// the first pass -Z nightly comes last on the command line and must still be reported. Once it is
// dropped, --fail-fast is due, then --shuffle, and so on down to the format.
TEST(ParseCommandLine, ChecksRunInTheirFixedOrderWithoutExperimentalOptions) {
    expect_reported_in_check_order(
        {
            {{"-Z", "nightly"}, "Unrecognized option to `Z`"},
            {{"--fail-fast"},
             "The \"fail-fast\" flag is only accepted on the nightly compiler with -Z "
             "unstable-options"},
            {{"--shuffle"},
             "The \"shuffle\" flag is only accepted on the nightly compiler with -Z "
             "unstable-options"},
            {{"--shuffle-seed", "1"},
             "The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z "
             "unstable-options"},
            {{"--ignored", "--include-ignored"},
             "the options --include-ignored and --ignored are mutually exclusive"},
            {{"--test-threads", "0"}, "argument for --test-threads must not be 0"},
            {{"--color", "blue"}, "argument for --color must be auto, always, or never (was blue)"},
            {{"--format", "json"},
             "The \"json\" format is only accepted on the nightly compiler with -Z "
             "unstable-options"},
        },
        {}, unlocked_env());
}

// -Zunstable-options goes into every pass, which opens the gates and lets the checks behind them
// be reached. --report-time and --ensure-time have separate rows with the same text because either
// one causes the broken time setting to be read. Once both are removed that setting is ignored,
// although it is still set, and the empty seed is reported.
TEST(ParseCommandLine, ChecksRunInTheirFixedOrderWithExperimentalOptions) {
    expect_reported_in_check_order(
        {
            {{"--report-time"},
             "Duration variable VERDICT_TEST_TIME_UNIT expected to have 2 numbers separated by "
             "comma, but got 500"},
            {{"--ensure-time"},
             "Duration variable VERDICT_TEST_TIME_UNIT expected to have 2 numbers separated by "
             "comma, but got 500"},
            {{"--shuffle", "--shuffle-seed", ""},
             "argument for --shuffle-seed must be a number (error: cannot parse integer from "
             "empty string)"},
            {{"--ignored", "--include-ignored"},
             "the options --include-ignored and --ignored are mutually exclusive"},
            {{"--test-threads", "x"},
             "argument for --test-threads must be a number > 0 (error: invalid digit found in "
             "string)"},
            {{"--color", "none"}, "argument for --color must be auto, always, or never (was none)"},
            {{"--format", "xml"},
             "argument for --format must be pretty, terse, json or junit (was xml)"},
        },
        {"-Zunstable-options"}, unlocked_env({{"VERDICT_TEST_TIME_UNIT", "500"}}));
}

// With several gated flags present, one fixed order decides which is named, whatever their place
// on the command line.
TEST(ParseCommandLine, ExperimentalFlagsAreRejectedInTheirListedOrder) {
    const Args all{"--ensure-time", "--report-time", "--fail-fast", "--exclude-should-panic",
                   "--force-run-in-process"};
    const char* const names[] = {"force-run-in-process", "exclude-should-panic", "fail-fast",
                                 "report-time", "ensure-time"};
    // all is the reverse of names, so the last argument is the flag just reported and pop_back
    // removes it. After --force-run-in-process goes, --exclude-should-panic is last and must be
    // named next.
    Args args = all;
    for (const char* name : names) {
        EXPECT_EQ(rejection_of(parse(args)),
                  "The \"" + std::string(name) +
                      "\" flag is only accepted on the nightly compiler with -Z unstable-options");
        args.pop_back();
    }
}

// -q acts as a default for the format and does not compete with --format. An explicit pretty wins
// on either side of it; a rule that let the later argument win would turn --format=pretty -q into
// terse.
TEST(ParseCommandLine, QuietMeansTerseOnlyWithoutAnExplicitFormat) {
    EXPECT_EQ(options_of(parse({"--quiet"})).format, Format::Terse);
    EXPECT_EQ(options_of(parse({"-q"})).format, Format::Terse);
    EXPECT_EQ(options_of(parse({"--quiet", "--format", "pretty"})).format, Format::Pretty);
    EXPECT_EQ(options_of(parse({"--format=pretty", "-q"})).format, Format::Pretty);
    EXPECT_EQ(options_of(parse({"--format", "terse"})).format, Format::Terse);
}

// The same formats are refused above when -Z is missing. The -q in the second call must not turn
// junit into terse.
TEST(ParseCommandLine, ExperimentalFormatsAreAcceptedOnceUnlocked) {
    EXPECT_EQ(options_of(parse({"-Zunstable-options", "--format", "json"}, unlocked_env())).format,
              Format::Json);
    EXPECT_EQ(options_of(parse({"-Z", "unstable-options", "--format=junit", "-q"}, unlocked_env()))
                  .format,
              Format::Junit);
}

// Being set is enough to unlock, even with an empty string as here. That covers the environment
// half of the gate, so -Z is still passed.
TEST(ParseCommandLine, AnyUnlockValueEnablesExperimentalOptions) {
    const Options options = options_of(
        parse({"-Zunstable-options", "--fail-fast"}, fake_env({{"VERDICT_UNSTABLE", ""}})));
    EXPECT_TRUE(options.allow_unstable);
    EXPECT_TRUE(options.fail_fast);
}

// Plain tests are on unless --bench is given alone. --test by itself matches the default, but next
// to --bench it brings the plain tests back.
TEST(ParseCommandLine, BenchWithoutTestTurnsPlainTestsOff) {
    const Options bench = options_of(parse({"--bench"}));
    EXPECT_TRUE(bench.run_benchmarks);
    EXPECT_FALSE(bench.run_tests);

    const Options both = options_of(parse({"--test", "--bench"}));
    EXPECT_TRUE(both.run_benchmarks);
    EXPECT_TRUE(both.run_tests);

    const Options test = options_of(parse({"--test"}));
    EXPECT_FALSE(test.run_benchmarks);
    EXPECT_TRUE(test.run_tests);
}

// The two options map to different values of one field, so giving both has no single answer and is
// refused above.
TEST(ParseCommandLine, IgnoredOptionsChooseWhichIgnoredTestsRun) {
    EXPECT_EQ(options_of(parse({"--include-ignored"})).run_ignored, RunIgnored::Also);
    EXPECT_EQ(options_of(parse({"--ignored"})).run_ignored, RunIgnored::Only);
}

TEST(ParseCommandLine, PlainFlagsAndValuesReachTheOptions) {
    // --nocapture and --no-capture are separate options with the same effect, so giving both is
    // not a repeat, whereas --nocapture twice is. --logfile and --test-threads take the argument
    // after them, which leaves a and b as the filters, and the plus sign in +4 is accepted.
    const Options options = options_of(
        parse({"--list", "--exact", "--show-output", "--logfile", "out.log", "--color=never",
               "--test-threads", "+4", "--nocapture", "--no-capture", "a", "b"}));
    EXPECT_TRUE(options.list);
    EXPECT_TRUE(options.exact);
    EXPECT_TRUE(options.show_output);
    EXPECT_EQ(options.logfile, "out.log");
    EXPECT_EQ(options.color, ColorChoice::Never);
    EXPECT_EQ(options.test_threads, 4U);
    EXPECT_TRUE(options.nocapture);
    EXPECT_EQ(options.filters, (Args{"a", "b"}));
    EXPECT_EQ(options.program_name, "prog");
}

TEST(ParseCommandLine, ExperimentalFlagsTakeEffectOnceUnlocked) {
    // 18446744073709551615 is 2^64 - 1, the largest seed, and it is accepted even with a plus
    // sign; one more is rejected as too large. --shuffle is not given, so the shuffle checked at
    // the end comes from the seed.
    const Options options =
        options_of(parse({"-Zunstable-options", "--force-run-in-process", "--exclude-should-panic",
                          "--fail-fast", "--shuffle-seed", "+18446744073709551615"},
                         unlocked_env()));
    EXPECT_TRUE(options.force_run_in_process);
    EXPECT_TRUE(options.exclude_should_panic);
    EXPECT_TRUE(options.fail_fast);
    EXPECT_EQ(options.shuffle_seed, 18446744073709551615U);
    // A seed only makes sense for a shuffled run.
    EXPECT_TRUE(options.shuffle);
}

}  // namespace
}  // namespace verdict
