// The build-engine protocol through a real executable: shards, the shard
// status file, the JUnit copy of the run and the premature exit file.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "junit_schema.hpp"
#include "process.hpp"
#include "read_file.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::contains;
using test_support::lines_of;
using test_support::read_file;
using test_support::ScratchDir;

const std::string suite = SUITE_PATH;
// The tests the suite registers, in order. The list's size is the base for the filtered-out counts
// expected below.
const std::vector<std::string> registered{"alpha", "bravo",   "charlie", "delta",
                                          "echo",  "foxtrot", "golf"};

// Every setting that could change a run starts out unset.
test_support::ProcessOptions clean_options() {
    test_support::ProcessOptions options;
    for (const char* name :
         {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_SHUFFLE", "VERDICT_SHUFFLE_SEED",
          "VERDICT_UNSTABLE", "VERDICT_BACKTRACE", "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX",
          "TEST_SHARD_STATUS_FILE", "XML_OUTPUT_FILE", "TEST_PREMATURE_EXIT_FILE",
          "SHARD_SUITE_FAIL", "SHARD_SUITE_EXIT"}) {
        // An empty optional removes the variable. Setting it to an empty string would be
        // different: an empty `TEST_TOTAL_SHARDS` is refused as a bad value.
        options.env[name] = std::nullopt;
    }
    return options;
}

// Shards count from zero, so `sharded(1, 2)` is the second of two.
test_support::ProcessOptions sharded(std::size_t index, std::size_t total) {
    test_support::ProcessOptions options = clean_options();
    options.env["TEST_SHARD_INDEX"] = std::to_string(index);
    options.env["TEST_TOTAL_SHARDS"] = std::to_string(total);
    return options;
}

test_support::ProcessResult run_suite(std::vector<std::string> args,
                                      const test_support::ProcessOptions& options) {
    // The program's path has to come first. One test thread keeps the tests in a fixed order,
    // which the comparisons of names and whole outputs rely on.
    args.insert(args.begin(), {suite, "--test-threads", "1"});
    return test_support::run_process(args, options);
}

struct Report {
    std::vector<std::string> names;  // in the order they ran
    std::size_t filtered_out = 0;
};

// The tests a pretty report shows and its filtered-out count.
Report read_report(const std::string& out) {
    // The dots must follow the name or the should-panic note, so the `test result:` line is not
    // taken for a test.
    static const std::regex result_line(R"(test (\S+) (- should panic )?\.\.\. .*)");
    // The space before the group makes it capture the whole number; without it the greedy `.*`
    // would leave only the last digit.
    static const std::regex summary(R"(test result: .* (\d+) filtered out; .*)");
    Report report;
    for (const std::string& line : lines_of(out)) {
        std::smatch match;
        if (std::regex_match(line, match, result_line)) report.names.push_back(match[1]);
        if (std::regex_match(line, match, summary)) report.filtered_out = std::stoul(match[1]);
    }
    return report;
}

// Times and thread ids vary from run to run; nothing else may.
std::string without_times(const std::string& text) {
    // "0.25s" becomes "<time>s", and "(4242) panicked" becomes "(<id>) panicked". Whole numbers
    // elsewhere, such as the test counts, stay and are still compared.
    static const std::regex seconds(R"(\d+\.\d+)");
    static const std::regex thread_id(R"(\(\d+\) panicked)");
    return std::regex_replace(std::regex_replace(text, seconds, "<time>"), thread_id,
                              "(<id>) panicked");
}

struct ShardCase {
    std::string label;
    std::vector<std::string> filters;
    std::size_t selected = 0;                      // tests the filters leave, before sharding
    std::vector<std::vector<std::string>> shards;  // one per shard: the count is their number
};

// The test at position p of the selection belongs to shard p modulo the shard count. After the two
// skips the selection is alpha, delta, echo, foxtrot, golf, so shard 0 of 2 takes positions 0, 2
// and 4: alpha, echo and golf. With eight shards for seven tests the last one is empty and must
// still exit with 0.
TEST(Sharding, EachShardRunsTheTestsAtItsPositionsAndTheShardsCoverTheSelection) {
    const std::vector<ShardCase> cases{
        {"two shards",
         {},
         7,
         {{"alpha", "charlie", "echo", "golf"}, {"bravo", "delta", "foxtrot"}}},
        {"three shards",
         {},
         7,
         {{"alpha", "delta", "golf"}, {"bravo", "echo"}, {"charlie", "foxtrot"}}},
        // Positions count in the selection, not among the registered tests.
        {"after skips",
         {"--skip", "bravo", "--skip", "charlie"},
         5,
         {{"alpha", "echo", "golf"}, {"delta", "foxtrot"}}},
        {"more shards than tests",
         {},
         7,
         {{"alpha"}, {"bravo"}, {"charlie"}, {"delta"}, {"echo"}, {"foxtrot"}, {"golf"}, {}}},
    };
    for (const ShardCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> seen;
        for (std::size_t index = 0; index < c.shards.size(); ++index) {
            SCOPED_TRACE("shard " + std::to_string(index));
            const auto result = run_suite(c.filters, sharded(index, c.shards.size()));
            ASSERT_EQ(result.status, 0) << result.out << result.err;
            const Report report = read_report(result.out);
            EXPECT_EQ(report.names, c.shards[index]);
            // Tests left to other shards count as filtered out just like skipped ones. In the case
            // with skips, shard 0 runs three of seven and reports four: two skipped and two from
            // the other shard.
            EXPECT_EQ(report.filtered_out, registered.size() - report.names.size());
            seen.insert(seen.end(), report.names.begin(), report.names.end());
        }
        // A set drops repeats, so a smaller size means a test ran twice. With no repeats, a total
        // equal to `selected` means that no selected test was left out.
        const std::set<std::string> distinct(seen.begin(), seen.end());
        EXPECT_EQ(distinct.size(), seen.size()) << "a test ran in two shards";
        EXPECT_EQ(seen.size(), c.selected);
    }
}

// Tests are dealt to shards by their unshuffled positions, and shuffling changes only the order
// within a shard. If it came first, the shards of one run could overlap or miss tests when their
// seeds differ.
TEST(Sharding, ShuffledRunKeepsTheShardOfTheUnshuffledSelection) {
    test_support::ProcessOptions options = sharded(0, 2);
    options.env["VERDICT_UNSTABLE"] = "1";
    for (const char* seed : {"1", "7", "12345"}) {
        SCOPED_TRACE(seed);
        const auto result = run_suite({"-Z", "unstable-options", "--shuffle-seed", seed}, options);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        std::vector<std::string> names = read_report(result.out).names;
        // The order depends on the seed, so only the set of names is compared.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"alpha", "charlie", "echo", "golf"}));
    }
}

// Shard 1 of 2 holds positions 1, 3 and 5. The whole output is compared, so the terse listing may
// add no summary line.
TEST(Sharding, ListingShowsWhatTheShardRuns) {
    const auto result = run_suite({"--list", "--format", "terse"}, sharded(1, 2));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "bravo: test\ndelta: test\nfoxtrot: test\n");
}

TEST(Sharding, StatusFileIsCreatedOrItsTimeUpdated) {
    for (const bool exists_before : {false, true}) {
        SCOPED_TRACE(exists_before ? "existing file" : "no file");
        const ScratchDir dir;
        const std::string status = dir.path("shard-status");
        if (exists_before) {
            // The temporary stream closes at the end of this statement, so the text is on file
            // before the time is set back. A later write would renew the time and hide a missing
            // update.
            std::ofstream(status) << "kept";
            // Access and modification times both go back to 1000 seconds after the epoch, so an
            // update by the run shows as a later time.
            const timeval long_ago[2] = {{1000, 0}, {1000, 0}};
            ASSERT_EQ(::utimes(status.c_str(), long_ago), 0);
        }
        test_support::ProcessOptions options = sharded(0, 2);
        options.env["TEST_SHARD_STATUS_FILE"] = status;
        const auto result = run_suite({}, options);
        ASSERT_EQ(result.status, 0) << result.err;
        struct stat info {};
        ASSERT_EQ(::stat(status.c_str(), &info), 0) << "no status file";
        EXPECT_GT(info.st_mtime, 1000);
        if (exists_before) {
            // The run may renew the time but must not truncate or rewrite the file.
            EXPECT_EQ(read_file(status), "kept");
        }
    }
}

TEST(XmlOutputFile, HoldsAValidJunitCopyWhateverTheConsoleShows) {
    struct Case {
        std::string label;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases{
        {"pretty", {}},
        {"terse", {"--format", "terse"}},
        {"json", {"-Z", "unstable-options", "--format", "json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ScratchDir dir;
        const std::string xml = dir.path("test.xml");
        // This shard holds bravo, delta and foxtrot, and `SHARD_SUITE_FAIL` makes foxtrot fail,
        // hence the status 101 and the single failure below.
        test_support::ProcessOptions plain = sharded(1, 2);
        plain.env["SHARD_SUITE_FAIL"] = "1";
        plain.env["VERDICT_UNSTABLE"] = "1";
        // Copied before the XML setting is added, so the two runs differ in nothing else and any
        // other output must come from the copy.
        test_support::ProcessOptions with_xml = plain;
        with_xml.env["XML_OUTPUT_FILE"] = xml;

        const auto expected = run_suite(c.args, plain);
        const auto result = run_suite(c.args, with_xml);
        EXPECT_EQ(result.status, 101);
        // Asking for the XML file must leave the console output as it was, in each format.
        EXPECT_EQ(without_times(result.out), without_times(expected.out));

        EXPECT_EQ(test_support::junit_file_schema_errors(xml), "");
        const std::string document = read_file(xml);
        // The counts cover this shard alone: three tests, one failed and one skipped. That alpha
        // is missing below shows that the other shard's tests are left out of the document too.
        EXPECT_NE(document.find(R"(failures="1" tests="3" skipped="1")"), std::string::npos)
            << document;
        EXPECT_NE(document.find(R"(name="bravo")"), std::string::npos) << document;
        EXPECT_NE(document.find(R"(name="foxtrot")"), std::string::npos) << document;
        EXPECT_EQ(document.find(R"(name="alpha")"), std::string::npos) << document;
    }
}

// What a CI viewer shows of the copy: the failure's first line and place, and
// how long each test took, though the console does not time them; the same
// when the tests run in worker processes.
TEST(XmlOutputFile, CarriesTheFailureAndEveryTestsTimeForACiViewer) {
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(isolated ? "isolated" : "in process");
        const ScratchDir dir;
        const std::string xml = dir.path("test.xml");
        test_support::ProcessOptions options = clean_options();
        options.env["SHARD_SUITE_FAIL"] = "1";
        options.env["XML_OUTPUT_FILE"] = xml;
        if (isolated) options.env["VERDICT_ISOLATE"] = "1";
        const auto result = run_suite({"--skip", "golf"}, options);
        EXPECT_EQ(result.status, 101);
        EXPECT_EQ(test_support::junit_file_schema_errors(xml), "");
        const std::string document = read_file(xml);
        // The pattern fixes the message, the type and the order of the attributes. It also holds
        // the line of the failing check in shard_suite.cpp, so moving that check means changing
        // the number here.
        const std::regex failure(
            R"re(<testcase classname="[^"]*" name="foxtrot" time="[0-9.]+"><failure message="asked to fail" type="assert" file="[^"]*tests/adoption/shard_suite\.cpp" line="29"/>)re");
        EXPECT_TRUE(std::regex_search(document, failure)) << document;
        // The closing quote right after the zero limits the match to an exact "0", the form of an
        // untimed test; "0.01" does not match.
        const std::regex timed(R"re(<testcase [^>]*time="0")re");
        EXPECT_FALSE(std::regex_search(document, timed)) << document;
        // The console's own JUnit keeps its form.
        options.env["XML_OUTPUT_FILE"] = std::nullopt;
        options.env["VERDICT_UNSTABLE"] = "1";
        const auto console =
            run_suite({"--skip", "golf", "-Z", "unstable-options", "--format", "junit"}, options);
        // Without the XML file, the console's JUnit gives a zero time and a failure with no
        // message, file or line.
        EXPECT_TRUE(contains(console.out, R"(name="foxtrot" time="0"><failure type="assert"/>)"))
            << console.out;
    }
}

// The file exists while tests run and is removed at a normal end, whether they pass or fail. When
// a test ends the process the status is 0, as for a passing run, so only the file left behind
// tells the two apart.
TEST(PrematureExitFile, IsGoneAfterARunThatEndsNormallyOnly) {
    struct Case {
        std::string label;
        std::optional<std::string> setting;  // SHARD_SUITE_* set to "1"
        int status = 0;
        bool left_behind = false;
    };
    const std::vector<Case> cases{
        {"passing run", std::nullopt, 0, false},
        {"failing run", "SHARD_SUITE_FAIL", 101, false},
        {"a test ends the process", "SHARD_SUITE_EXIT", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ScratchDir dir;
        const std::string marker = dir.path("premature-exit");
        test_support::ProcessOptions options = clean_options();
        options.env["TEST_PREMATURE_EXIT_FILE"] = marker;
        // The passing run has no setting, and an empty optional must not be dereferenced.
        if (c.setting) options.env[*c.setting] = "1";
        const auto result = run_suite({}, options);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(fs::exists(marker), c.left_behind);
    }
}

// A listing runs no tests, so no marker may be left for a caller to mistake for a run cut short.
TEST(PrematureExitFile, IsNotMadeForAListing) {
    const ScratchDir dir;
    const std::string marker = dir.path("premature-exit");
    test_support::ProcessOptions options = clean_options();
    options.env["TEST_PREMATURE_EXIT_FILE"] = marker;
    const auto result = run_suite({"--list"}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(fs::exists(marker));
}

TEST(EngineSettings, BadSettingsAreRefusedBeforeAnythingRuns) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string error;
    };
    // The parent directory is missing, so the file can be neither created nor opened, and the
    // system's own error text ends the message.
    const std::string missing_dir = "/nonexistent-engine-dir/file";
    // The first two cases set one half of the shard pair. The others cover an index equal to the
    // total, where the highest valid one is total - 1, a zero, a word, an empty string and a
    // negative number, then a path that can't be opened for each of the three files.
    const std::vector<Case> cases{
        {{{"TEST_TOTAL_SHARDS", "2"}},
         "error: TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not; a sharded run needs "
         "both.\n"},
        {{{"TEST_SHARD_INDEX", "0"}},
         "error: TEST_SHARD_INDEX is set but TEST_TOTAL_SHARDS is not; a sharded run needs "
         "both.\n"},
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "2"}},
         "error: TEST_SHARD_INDEX is `2`, should be less than TEST_TOTAL_SHARDS (2).\n"},
        {{{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
         "error: TEST_TOTAL_SHARDS is `0`, should be a positive integer.\n"},
        {{{"TEST_TOTAL_SHARDS", "two"}, {"TEST_SHARD_INDEX", "0"}},
         "error: TEST_TOTAL_SHARDS is `two`, should be a positive integer.\n"},
        {{{"TEST_TOTAL_SHARDS", ""}, {"TEST_SHARD_INDEX", "0"}},
         "error: TEST_TOTAL_SHARDS is ``, should be a positive integer.\n"},
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "-1"}},
         "error: TEST_SHARD_INDEX is `-1`, should be a number.\n"},
        {{{"TEST_SHARD_STATUS_FILE", missing_dir}},
         "error: cannot touch the shard status file `" + missing_dir +
             "`: No such file or directory\n"},
        {{{"XML_OUTPUT_FILE", missing_dir}},
         "error: cannot open the XML output file `" + missing_dir +
             "`: No such file or directory\n"},
        {{{"TEST_PREMATURE_EXIT_FILE", missing_dir}},
         "error: cannot create the premature exit file `" + missing_dir +
             "`: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        test_support::ProcessOptions options = clean_options();
        // Each case starts from clean options, so the error can come only from the settings it
        // names.
        for (const auto& [name, value] : c.env) options.env[name] = value;
        const auto result = run_suite({}, options);
        EXPECT_EQ(result.status, 101);
        // Standard error must hold this message and nothing else, while the empty standard output
        // below shows that no report had begun.
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.out, "");
    }
}

// A listing depends on the shard as a run does, so index 5 of 3 must stop it with an error rather
// than print an empty list.
TEST(EngineSettings, BadShardSettingsAreRefusedForAListingToo) {
    test_support::ProcessOptions options = clean_options();
    options.env["TEST_TOTAL_SHARDS"] = "3";
    options.env["TEST_SHARD_INDEX"] = "5";
    const auto result = run_suite({"--list"}, options);
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.err,
              "error: TEST_SHARD_INDEX is `5`, should be less than TEST_TOTAL_SHARDS (3).\n");
    EXPECT_EQ(result.out, "");
}

}  // namespace
