// The command line and environment of the real executable: rejections,
// settings, help, selection, shuffle, the log file and output errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "e2e_support.hpp"
#include "read_file.hpp"
#include "scratch_dir.hpp"

namespace {

using namespace e2e;
using test_support::contains;
using test_support::lines_of;

// The variable alone changes nothing in a plain run. It permits `-Z unstable-options`, which the
// arguments must still pass before an experimental option is accepted.
test_support::ProcessOptions unlocked() {
    auto options = clean_options();
    options.env["VERDICT_UNSTABLE"] = "1";
    return options;
}

struct RejectionCase {
    std::vector<std::string> args;
    std::string message;
    // Set for a row whose refusal lies beyond the environment check, such as `-Z stable`, where
    // the value given to `Z` is what must be refused.
    bool unlock = false;
};

// Starts with a space because it follows the quoted option name, as in `The "shuffle" flag is only
// accepted on ...`.
const std::string nightly_flag =
    " flag is only accepted on the nightly compiler with -Z unstable-options";

// Each refusal's text is checked by the parser's own tests; these rows show
// the path from the parser to standard error and status 101, with the
// environment that unlocks experimental options reaching the parser.
TEST(CommandLine, RejectionsGoToStandardErrorWithStatus101) {
    const std::vector<RejectionCase> cases{
        {{"--include-ignored", "--ignored"},
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--test-threads", "0"}, "argument for --test-threads must not be 0"},
        {{"--bogus"}, "Unrecognized option: 'bogus'"},
        {{"--shuffle"}, "The \"shuffle\"" + nightly_flag},
        {{"-Z", "stable"}, "Unrecognized option to `Z`", true},
    };
    for (const RejectionCase& c : cases) {
        const auto result = run(executable, c.args, c.unlock ? unlocked() : clean_options());
        EXPECT_EQ(result.status, 101) << c.message;
        // Both streams are compared whole: the refusal is the single line on standard error, and
        // the empty standard output shows that no test run had begun.
        EXPECT_EQ(result.err, "error: " + c.message + "\n");
        EXPECT_EQ(result.out, "");
    }
}

// `args` holds the options that make the runner read `setting`; without them some of the bad
// values would go unnoticed.
struct SettingCase {
    std::string setting;
    std::string value;
    std::vector<std::string> args;
    std::string message;
};

TEST(CommandLine, InvalidSettingsStopTheRunnerWithAReportFromMain) {
    // The time limits are a pair, warn then critical. "500" lacks the comma, "5,x" fails on its
    // second number, and "9,3" parses but has a warn time of 9 above a critical time of 3.
    const std::vector<SettingCase> cases{
        {"VERDICT_TEST_THREADS",
         "0",
         {},
         "VERDICT_TEST_THREADS is `0`, should be a positive integer."},
        {"VERDICT_TEST_THREADS",
         "-3",
         {},
         "VERDICT_TEST_THREADS is `-3`, should be a positive integer."},
        {"VERDICT_TEST_THREADS",
         "many",
         {},
         "VERDICT_TEST_THREADS is `many`, should be a positive integer."},
        {"VERDICT_SHUFFLE_SEED",
         "abc",
         {"-Z", "unstable-options"},
         "VERDICT_SHUFFLE_SEED is `abc`, should be a number."},
        {"VERDICT_TEST_TIME_INTEGRATION",
         "500",
         {"-Z", "unstable-options", "--report-time"},
         "Duration variable VERDICT_TEST_TIME_INTEGRATION expected to have 2 numbers separated by "
         "comma, but got 500"},
        {"VERDICT_TEST_TIME_UNIT",
         "5,x",
         {"-Z", "unstable-options", "--ensure-time"},
         "Duration value in variable VERDICT_TEST_TIME_UNIT is expected to be a number, but got x"},
        {"VERDICT_TEST_TIME_EXAMPLE",
         "9,3",
         {"-Z", "unstable-options", "--report-time"},
         "Test execution warn time should be less or equal to the critical time"},
    };
    for (const SettingCase& c : cases) {
        auto options = unlocked();
        options.env[c.setting] = c.value;
        const auto result = run(executable, c.args, options);
        EXPECT_EQ(result.status, 101) << c.setting << "=" << c.value;
        // matches() needs the pattern to cover all of standard error, so nothing may come before
        // or after the report. The thread id, line and column are left open because they change
        // between runs or edits, while the message is escaped so that its dots match only dots.
        EXPECT_TRUE(matches(
            result.err, R"(\nthread 'main' \(\d+\) panicked at runner/src/main\.cpp:\d+:\d+:\n)" +
                            escape_regex(c.message) + "\nnote: .*\n"))
            << result.err;
    }
}

TEST(CommandLine, SettingsAreReadOnlyWhenTheirOptionNeedsThem) {
    auto options = unlocked();
    options.env["VERDICT_TEST_TIME_INTEGRATION"] = "500";
    // The same value stops the runner in the test above, where `--report-time` asks for the
    // limits. A plain run has no use for them and must pass.
    EXPECT_EQ(run(executable, {}, options).status, 0);

    // Starting again from clean_options() drops the time setting, so the listing meets only the
    // bad thread count. A listing runs no tests and so never needs that number.
    options = clean_options();
    options.env["VERDICT_TEST_THREADS"] = "0";
    const auto listing = run(executable, {"--list"}, options);
    EXPECT_EQ(listing.status, 0) << listing.err;
}

TEST(CommandLine, HelpIsWrittenAndNothingElseIsChecked) {
    // "blue" is no valid colour choice, yet the help must win over the complaint about it.
    const auto result = run(executable, {"--color", "blue", "--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The fixed text the options' own tests hold, with this program's name.
    std::ifstream file(std::string(SOURCE_ROOT) + "/tests/options/help.txt", std::ios::binary);
    // An assertion rather than an expectation: with no text read, the search for the placeholder
    // below would find nothing and replace() would throw.
    ASSERT_TRUE(file);
    std::string expected{std::istreambuf_iterator<char>(file), {}};
    const std::string placeholder = "PROGRAM";
    // Only the first "PROGRAM" is replaced, so the help text must name the program exactly once.
    // The replacement is the full path, as the runner was started with it.
    expected.replace(expected.find(placeholder), placeholder.size(), executable);
    EXPECT_EQ(result.out, expected);
}

// `ran` lists the names in the order they are printed. The executable holds two tests, so the size
// of `ran` and `filtered_out` add up to 2 in each row.
struct SelectionCase {
    std::vector<std::string> args;
    std::vector<std::string> ran;
    int filtered_out;
};

TEST(Selection, FiltersSkipsAndIgnoredHandlingPickTheTests) {
    // A filter matches any part of a name unless `--exact` is given, which is why "recipient"
    // selects one test without it and none with it. Several filters select what any of them
    // matches, and several skips each remove their own. After `--`, "--list" is a filter that
    // matches nothing, while the empty filter is part of every name.
    const std::vector<SelectionCase> cases{
        {{"--exact", "recipient"}, {}, 2},
        {{"recipient"}, {summary_test}, 1},
        {{"note", "summary"}, {note_test, summary_test}, 0},
        {{"--exact", summary_test}, {summary_test}, 1},
        {{"--skip", "note"}, {summary_test}, 1},
        {{"--skip", "note", "--skip", "summary"}, {}, 2},
        {{"--ignored"}, {}, 2},
        {{"--include-ignored"}, {note_test, summary_test}, 0},
        {{"--", "--list"}, {}, 2},
        {{""}, {note_test, summary_test}, 0},
    };
    for (const SelectionCase& c : cases) {
        std::vector<std::string> args = c.args;
        // These go in front because of the row with `--`: placed after it, they would be taken as
        // filters and not as options. One thread keeps the result lines in the order of `ran`.
        args.insert(args.begin(), {"--test-threads", "1"});
        const auto result = run(executable, args);
        EXPECT_EQ(result.status, 0) << result.err;
        // For the filter "recipient" this builds "running 1 test", one result line, then "1
        // passed" and "1 filtered out". It ends before the elapsed time, which varies, so the
        // output is only compared by its start.
        std::string expected = "\nrunning " + std::to_string(c.ran.size()) +
                               (c.ran.size() == 1 ? " test\n" : " tests\n");
        for (const std::string& name : c.ran) expected += "test " + name + " ... ok\n";
        expected += "\ntest result: ok. " + std::to_string(c.ran.size()) +
                    " passed; 0 failed; 0 ignored; 0 measured; " + std::to_string(c.filtered_out) +
                    " filtered out; finished in ";
        EXPECT_TRUE(result.out.starts_with(expected)) << result.out;
    }
}

// The integration executable's tests carry no tags: a wanted tag selects
// none, an unwanted one all; listing tags adds nothing.
TEST(Selection, TagSettingsSelectAndListAsInAnyProgram) {
    const auto listing = run(executable, {"--list"});
    auto options = clean_options();
    options.env["VERDICT_LIST_TAGS"] = "1";
    // The tag listing is switched on here, but with no tags to show the output must equal the
    // plain listing byte for byte.
    EXPECT_EQ(run(executable, {"--list"}, options).out, listing.out);
    const struct {
        std::string tags;
        std::size_t ran;
    } cases[] = {{"db", 0}, {"~db", 2}};
    for (const auto& c : cases) {
        options.env["VERDICT_TAGS"] = c.tags;
        const auto result = run(executable, {"--test-threads", "1"}, options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(contains(result.out, "test result: ok. " + std::to_string(c.ran) +
                                             " passed; 0 failed; 0 ignored; 0 measured; " +
                                             std::to_string(2 - c.ran) + " filtered out;"))
            << c.tags << '\n'
            << result.out;
    }
}

// The pretty format ends with a count, set off by a blank line only when tests were listed, and
// says "1 test" in the singular. The terse one prints the names alone. In the last call the
// explicit format overrides `-q`.
TEST(Selection, ListingsInThePrettyAndTerseFormats) {
    const auto pretty = run(executable, {"--list"});
    EXPECT_EQ(pretty.status, 0);
    EXPECT_EQ(pretty.out,
              note_test + ": test\n" + summary_test + ": test\n\n2 tests, 0 benchmarks\n");
    const auto terse = run(executable, {"--list", "--format", "terse", "summary"});
    EXPECT_EQ(terse.out, summary_test + ": test\n");
    const auto none = run(executable, {"--list", "nothing-matches"});
    EXPECT_EQ(none.out, "0 tests, 0 benchmarks\n");
    const auto one = run(executable, {"--list", "-q", "--format", "pretty", "note"});
    EXPECT_EQ(one.out, note_test + ": test\n\n1 test, 0 benchmarks\n");
}

TEST(Selection, QuietMeansTerseUnlessAFormatIsGiven) {
    // No thread limit is needed, since two passing tests print the same two dots in either order.
    // The pretty run below checks which name comes first and so uses one thread.
    const auto quiet = run(executable, {"-q"});
    EXPECT_TRUE(quiet.out.starts_with("\nrunning 2 tests\n..\ntest result: ok. 2 passed;"))
        << quiet.out;
    const auto pretty = run(executable, {"--quiet", "--format", "pretty", "--test-threads", "1"});
    EXPECT_TRUE(pretty.out.starts_with("\nrunning 2 tests\ntest " + note_test + " ... ok\n"))
        << pretty.out;
}

// Keeps only the passing result lines, in printed order. The summary also starts with "test " but
// doesn't end in " ... ok", and the header with the seed is left out, so runs can be compared by
// order alone. It needs runs on one thread, where the printed order is the order of execution.
std::vector<std::string> run_order(const test_support::ProcessResult& result) {
    std::vector<std::string> order;
    for (const std::string& line : lines_of(result.out)) {
        if (line.starts_with("test ") && line.ends_with(" ... ok")) order.push_back(line);
    }
    return order;
}

TEST(Shuffle, TheSameSeedGivesTheSameOrderByOptionAndBySetting) {
    const std::vector<std::string> by_option{"-Z", "unstable-options", "--test-threads",
                                             "1",  "--shuffle-seed",   "12345"};
    const auto first = run(executable, by_option, unlocked());
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(first.out.starts_with("\nrunning 2 tests (shuffle seed: 12345)\n")) << first.out;
    // Without this count, the comparisons below would also hold between two empty lists.
    EXPECT_EQ(run_order(first).size(), 2u);
    EXPECT_EQ(run_order(run(executable, by_option, unlocked())), run_order(first));

    // The seed alone turns shuffling on: neither this run nor the one by option passes
    // `--shuffle`.
    auto by_setting = unlocked();
    by_setting.env["VERDICT_SHUFFLE_SEED"] = "12345";
    const auto from_setting =
        run(executable, {"-Z", "unstable-options", "--test-threads", "1"}, by_setting);
    EXPECT_TRUE(from_setting.out.starts_with("\nrunning 2 tests (shuffle seed: 12345)\n"))
        << from_setting.out;
    EXPECT_EQ(run_order(from_setting), run_order(first));
}

TEST(Shuffle, AClockSeedIsShownAndReproducesItsOrder) {
    const auto shuffled =
        run(executable, {"-Z", "unstable-options", "--shuffle", "--test-threads", "1"}, unlocked());
    // The match holds iterators into `shuffled.out`, so that string must stay alive and unchanged
    // until `seed[1]` has been used below.
    std::smatch seed;
    // Asserted because the next run takes its seed from the capture; without a match there would
    // be no order to reproduce.
    ASSERT_TRUE(std::regex_search(shuffled.out, seed, std::regex(R"(shuffle seed: (\d+)\))")))
        << shuffled.out;
    const auto again = run(
        executable, {"-Z", "unstable-options", "--shuffle-seed", seed[1], "--test-threads", "1"},
        unlocked());
    EXPECT_EQ(run_order(again), run_order(shuffled));
}

TEST(LogFile, RecordsEachResultOrListedTest) {
    const test_support::ScratchDir dir;
    const std::string log = dir.path("run.log");
    {
        // The inner scope closes the stream, so the old text is on disk before the runner starts.
        // The exact comparison below then shows that the log is replaced and not appended to.
        std::ofstream stale(log);
        stale << "stale content that must go\n";
    }
    const auto result = run(executable, {"--logfile", log, "--test-threads", "1"});
    EXPECT_EQ(result.status, 0);
    // The warning is written without a line end of its own. The newline that normally opens the
    // header as a blank line ends it instead, so "running" follows directly.
    EXPECT_TRUE(result.out.starts_with("warning: `--logfile` is deprecated\nrunning 2 tests\n"))
        << result.out;
    EXPECT_EQ(test_support::read_file(log), "ok " + note_test + "\nok " + summary_test + "\n");

    // The same log is used again, and matching the whole file shows that the two lines of the
    // first run are gone. With `--report-time` each line gains its time in seconds with three
    // decimals.
    const auto timed =
        run(executable, {"--logfile", log, "-Z", "unstable-options", "--report-time", "summary"},
            unlocked());
    EXPECT_TRUE(matches(test_support::read_file(log), "ok " + summary_test + R"( <\d+\.\d{3}s>\n)"))
        << test_support::read_file(log);

    // A listing has no results, so each line starts with "test" where a run writes the outcome.
    const auto listing = run(executable, {"--logfile", log, "--list"});
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(test_support::read_file(log), "test " + note_test + "\ntest " + summary_test + "\n");
}

struct OutputErrorCase {
    std::string what;
    std::vector<std::string> args;
};

TEST(OutputErrors, AFullDeviceOrAVanishedReaderEndsWithStatus101) {
    for (const OutputErrorCase& c :
         std::vector<OutputErrorCase>{{"run", {}}, {"listing", {"--list"}}}) {
        auto full = clean_options();
        // Opening /dev/full succeeds but each write to it fails as if the disk were full, which is
        // error 28. The message speaks of listing tests even when the failure came from a run.
        full.stdout_path = "/dev/full";
        const auto on_full = run(executable, c.args, full);
        EXPECT_EQ(on_full.signal, 0) << c.what;
        EXPECT_EQ(on_full.status, 101) << c.what;
        EXPECT_EQ(on_full.err,
                  "error: io error when listing tests: No space left on device (os error 28)\n");

        auto closed = clean_options();
        closed.close_stdout_early = true;
        const auto on_closed = run(executable, c.args, closed);
        // Writing to a pipe with no reader raises SIGPIPE, which by default kills the process. A
        // signal of 0 together with error 32 shows that the runner saw the failed write and ended
        // by itself.
        EXPECT_EQ(on_closed.signal, 0) << c.what;
        EXPECT_EQ(on_closed.status, 101) << c.what;
        EXPECT_EQ(on_closed.err, "error: io error when listing tests: Broken pipe (os error 32)\n");
    }
}

TEST(OutputErrors, ALogFileThatCannotBeOpenedIsAnOutputError) {
    // The parent folder doesn't exist, so the file can't be created either and the open fails with
    // error 2.
    const auto result = run(executable, {"--logfile", "/nonexistent-dir/run.log"});
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.err,
              "error: io error when listing tests: No such file or directory (os error 2)\n");
}

}  // namespace
