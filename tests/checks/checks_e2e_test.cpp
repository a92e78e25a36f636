// The checks through the real runner: each suite test runs alone and its
// report is compared byte for byte, thread ids aside.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "junit_schema.hpp"
#include "process.hpp"

namespace {

// The suites run as child processes, so a check that fails in one of them is only text and an exit
// status here. That is how failing checks can be tested by tests that pass.
const std::string suite = CHECKS_SUITE;
const std::string stray_suite = STRAY_SUITE;
const std::string tables_suite = TABLES_SUITE;
const std::string fixtures_suite = FIXTURES_SUITE;
// Within one run this line follows the first failure report only. Expected outputs with several
// reports therefore add it once, after the first of them.
const std::string note =
    "note: run with `VERDICT_BACKTRACE=1` environment variable to display a backtrace\n";

// These settings would change the format, order or choice of tests if they came in from the
// caller's shell. A test that needs one of them sets it on the returned options, so this call has
// to come first.
test_support::ProcessOptions clean_options() {
    test_support::ProcessOptions options;
    for (const char* name :
         {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_SHUFFLE", "VERDICT_UNSTABLE",
          "VERDICT_BACKTRACE", "VERDICT_TAGS", "VERDICT_LIST_TAGS"}) {
        options.env[name] = std::nullopt;
    }
    return options;
}

// The order of the members matters: the helpers fill them by position, and swapping the two texts
// would still compile.
struct SuiteRun {
    std::string out;
    std::string err;
    int status;
};

std::string without_thread_ids(const std::string& text) {
    // Thread ids differ from run to run. The pattern is held by the closing quote and by the words
    // after the id, so "thread 'a' (4711) panicked at" becomes "thread 'a' (ID) panicked at",
    // while other numbers in parentheses in a test's output stay as they are.
    static const std::regex id(R"(' \(\d+\) panicked at )");
    return std::regex_replace(text, id, "' (ID) panicked at ");
}

SuiteRun run(const std::string& executable, std::vector<std::string> args, bool unstable = false) {
    args.insert(args.begin(), executable);
    auto options = clean_options();
    // Needed for the calls that pass -Z unstable-options. It is off by default so that a test can
    // also see how a program behaves without it.
    if (unstable) options.env["VERDICT_UNSTABLE"] = "1";
    const auto result = test_support::run_process(args, options);
    return {without_thread_ids(result.out), without_thread_ids(result.err), result.status};
}

SuiteRun run_alone(const std::string& name) {
    // With --exact the name must match in full, so a test whose name merely contains this one does
    // not run along and change the counts.
    return run(suite, {"--exact", name, "--test-threads", "1"});
}

// "FILE:LINE:COLUMN" of the check on the line marked "// @marker".
std::string position(const std::string& marker, const std::string& file = "checks_suite.cpp") {
    const std::string path = "tests/checks/" + file;
    // The position is looked up in the suite's source while the test runs, so lines can be added
    // to a suite without changing any expected text here.
    std::ifstream source(std::string(SOURCE_ROOT) + "/" + path);
    std::size_t number = 0;
    for (std::string line; std::getline(source, line);) {
        ++number;
        // The first line whose marker begins with the given text wins, so no earlier marker in the
        // file may start the same way. The markers twice and first_twice do not clash, because the
        // text is matched from the @ on.
        if (line.find("// @" + marker) == std::string::npos) continue;
        // find counts from zero and the reports count columns from one, hence the 1 added below. A
        // check indented by four spaces is found at 4 and reported at column 5.
        const std::size_t column = line.find("VERDICT_");
        // A check inside a lambda stands after the lambda's opening brace.
        return path + ':' + std::to_string(number) + ':' + std::to_string(column + 1);
    }
    // ADD_FAILURE lets the function go on, which it must do in order to return a value; the
    // ASSERT_ macros work only in functions that return void. The empty position then also spoils
    // the comparison the caller makes.
    ADD_FAILURE() << "no marker " << marker;
    return {};
}

// "FILE:LINE:COLUMN" of the name that `macro` declares in the suite `file`.
std::string name_position(const std::string& file, const std::string& macro,
                          const std::string& name) {
    const std::string path = "tests/checks/" + file;
    std::ifstream source(std::string(SOURCE_ROOT) + "/" + path);
    // The macro's name is part of what is searched for, so a mere use of the name elsewhere in the
    // file is not taken for its declaration.
    const std::string declaration = macro + "(" + name;
    std::size_t number = 0;
    for (std::string line; std::getline(source, line);) {
        ++number;
        const std::size_t at = line.find(declaration);
        if (at == std::string::npos) continue;
        // The whole name: "a" is not the start of "a_b".
        const char next = line[at + declaration.size()];
        if (next != ',' && next != ')') continue;
        // The column is that of the name, not of the macro: one place for the opening parenthesis
        // and one for counting from one. VERDICT_TABLE(repeats at the start of a line gives 0 + 13
        // + 2 = 15.
        return path + ':' + std::to_string(number) + ':' + std::to_string(at + macro.size() + 2);
    }
    ADD_FAILURE() << "no declaration of " << name;
    return {};
}

// The blank line in front belongs to the report, so two reports in a row are joined without
// anything added between them. The (ID) is what without_thread_ids leaves in the real output.
std::string report(const std::string& thread, const std::string& where, const std::string& text) {
    return "\nthread '" + thread + "' (ID) panicked at " + where + ":\n" + text + "\n";
}

// The heading fixes where the test's output starts, and the newline at the end stands for the
// blank line that follows it in the report.
std::string captured(const std::string& name, const std::string& output) {
    return "---- " + name + " stdout ----\n" + output + "\n";
}

// The word may carry a reason as well, as in "ignored, no network here".
std::string result_line(const std::string& name, const std::string& word) {
    return "test " + name + " ... " + word + "\n";
}

using test_support::contains;

// Runs the suite's test `name` alone: it fails, and its captured output holds
// `output` exactly. Returns the run's standard output.
std::string expect_failed(const std::string& name, const std::string& output,
                          const std::string& mode = "") {
    // `mode` stands in the result line only, as in "test NAME - should panic ... FAILED", and not
    // in the heading of the captured output. An empty `output` means that the caller examines the
    // returned text itself, so no captured section is compared.
    const SuiteRun result = run_alone(name);
    EXPECT_EQ(result.status, 101);
    EXPECT_TRUE(contains(result.out, result_line(name + mode, "FAILED"))) << result.out;
    if (!output.empty()) {
        EXPECT_TRUE(contains(result.out, captured(name, output))) << result.out;
    }
    return result.out;
}

TEST(FailuresStayFailures, CatchAllAroundAFailedCheckStillFails) {
    const std::string name = "swallowed_failure_still_fails";
    // The last line of the output shows that the test's body ran on after the failure was caught.
    // The result must still be FAILED, so it cannot depend on the exception ever reaching the
    // runner.
    expect_failed(name, report(name, position("swallowed"),
                               "assertion `left == right` failed: inside a callback\n  left: 2\n "
                               "right: 3") +
                            note + "the test went on after its callback\n");
}

TEST(FailuresStayFailures, ExpectedFailureSeesTheFirstFailuresText) {
    // The test expects a panic that contains "second", while its first failure says "first". The
    // runner has to judge by the first text, so the test fails, and the note must quote both.
    const std::string out = expect_failed("payload_is_the_first_failure", "", " - should panic");
    EXPECT_TRUE(contains(out,
                         "note: panic did not contain expected string\n      panic message: "
                         "\"first\"\n expected substring: \"second\"\n"))
        << out;
}

TEST(GoingOnChecks, AFailureFollowedByPassingChecksStillFails) {
    const std::string name = "going_on_failure_then_pass_still_fails";
    // The line at the end is printed after both failed checks, which proves that neither of them
    // stopped the body. The passing checks in between must not reset the result.
    expect_failed(name, report(name, position("expect_eq"),
                               "assertion `left == right` failed\n  left: \"a\"\n right: \"b\"") +
                            note +
                            report(name, position("expect_condition"),
                                   "assertion failed: 1 > 2\n  left: 1\n right: 2") +
                            "went on to the end\n");
}

TEST(GoingOnChecks, ACheckWithoutMessageShowsItsCondition) {
    const std::string name = "check_names_its_condition";
    // A comparison without a message also shows its two sides.
    expect_failed(name, report(name, position("condition"),
                               "assertion failed: items > 3\n  left: 2\n right: 3") +
                            note);
}

TEST(Values, CommonTypesPrintInFailureTexts) {
    const std::string name = "values_of_common_types";
    // Only the marker and the two printed sides differ between the reports, so the lambda builds
    // the common part.
    const auto equality = [&](const std::string& marker, const std::string& left,
                              const std::string& right) {
        return report(name, position(marker),
                      "assertion `left == right` failed\n  left: " + left + "\n right: " + right);
    };
    // 0.30000000000000004 and 0.3 are neighbouring doubles, and shorter output would show two
    // equal numbers in a failed equality. The quote character has to be escaped within its own
    // quotes, and an enumerator shows as its type and number.
    expect_failed(name, equality("double", "0.30000000000000004", "0.3") + note +
                            equality("char", R"('\'')", "'a'") +
                            equality("tuple", "(1, true)", "(1, false)") +
                            equality("enum", "shop::Colour(0)", "shop::Colour(1)") +
                            equality("streamed", "12.50 EUR", "12.5 EUR") +
                            equality("optional", "None", "Some(2.5)"));
}

TEST(NearAndThrows, FailureTextsNameTheValuesAndTheTypes) {
    const std::string name = "near_and_throws";
    const std::string thrown = "expected `parse_digit('x')` to throw ";
    // For the near check the difference is |1.5 - 1.25| = 0.25, more than the tolerance of 0.125.
    // The last report is for a check that fails inside an expression that is expected to throw:
    // that failure must not count as the expected exception.
    expect_failed(name,
                  report(name, position("near"),
                         "assertion `|left - right| <= tolerance` failed\n      left: 1.5\n     "
                         "right: 1.25\ndifference: 0.25\n tolerance: 0.125") +
                      note +
                      report(name, position("nothing"),
                             "expected `parse_digit('7')` to throw `std::invalid_argument`, but it "
                             "threw nothing") +
                      report(name, position("other"),
                             thrown + "`std::out_of_range`, but it threw `std::invalid_argument`") +
                      report(name, position("what"),
                             thrown + "`std::invalid_argument` with what() \"digit\", but its "
                                      "what() is \"not a digit\"") +
                      report(name, position("inner"), "a failed check is not what is expected"));
}

TEST(Skip, EndsTheTestAsIgnoredWithItsReason) {
    const std::string name = "skips_at_run_time";
    // A skip at run time counts as ignored and not as passed, and the run still ends with status
    // 0.
    const SuiteRun result = run_alone(name);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(contains(result.out, result_line(name, "ignored, no network here"))) << result.out;
    EXPECT_TRUE(contains(result.out, "test result: ok. 0 passed; 0 failed; 1 ignored;"))
        << result.out;
}

TEST(Skip, AfterAFailedGoingOnCheckTheTestStaysFailed) {
    // A skip must not hide a failure that came before it, so the test counts as failed and the
    // number of ignored tests stays 0.
    const std::string out = expect_failed("skip_after_failure_stays_failed", "");
    EXPECT_TRUE(contains(out, "0 passed; 1 failed; 0 ignored;")) << out;
}

TEST(Skip, ShowsItsReasonInTheJsonEvents) {
    const std::string name = "skips_at_run_time";
    // The last argument sets the variable that goes with the -Z option. The raw strings are split
    // around the name so that the expected event can be read as it is printed.
    const SuiteRun result =
        run(suite, {"--exact", name, "-Z", "unstable-options", "--format", "json"}, true);
    EXPECT_TRUE(
        contains(result.out, R"({ "type": "test", "name": ")" + name +
                                 R"(", "event": "ignored", "message": "no network here" })"))
        << result.out;
}

TEST(OtherThreads, AFailureOnAVerdictThreadFailsItsTest) {
    // The report names the thread <unnamed> because the check failed on a worker, yet it has to
    // land in the output of the test that started the worker. The line after the note comes from
    // the test's own thread, which is not stopped.
    expect_failed("failure_on_a_verdict_thread",
                  report("<unnamed>", position("worker"),
                         "assertion `left == right` failed: on the worker\n  left: 1\n right: 2") +
                      note + "the test's own thread went on\n");
    // This second run is a process of its own. It shows that the suite can end with status 0, so
    // the 101 above is due to the failure.
    const SuiteRun passing = run_alone("passes");
    EXPECT_EQ(passing.status, 0) << passing.out;
}

TEST(OtherThreads, AFailureOnAPlainThreadFailsTheRunAndTheProcessLivesOn) {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer's join waits for a thread end that it never sees
    // when the thread leaves through the kernel, so the suite would hang.
    GTEST_SKIP() << "a join on the ended thread does not return under the thread sanitizer";
#endif
    const SuiteRun result = run(stray_suite, {"--test-threads", "1"});
    // Both tests are reported as ok, because the failing thread belongs to neither, so the status
    // is what tells that something failed. The report goes to standard error, as there is no test
    // whose captured output could hold it, and the count at the end explains the status.
    EXPECT_EQ(result.status, 101);
    EXPECT_TRUE(contains(result.out, result_line("fails_on_a_plain_thread", "ok"))) << result.out;
    EXPECT_TRUE(contains(result.out, result_line("passes_after_it", "ok"))) << result.out;
    EXPECT_EQ(result.err,
              report("<unnamed>", position("stray", "stray_suite.cpp"),
                     "assertion `left == right` failed: on a plain thread\n  left: 1\n right: 2") +
                  note +
                  "error: 1 check failed on threads that belong to no test; their reports are "
                  "above\n");
}

// The names of the "test NAME ... RESULT" lines, in the order of the report.
std::vector<std::string> reported_names(const std::string& out) {
    // The name ends at the first space and must be followed by the dots, with or without the
    // should-panic remark. The summary line "test result: ok. ..." is not taken for a test, since
    // no dots follow its second word.
    static const std::regex line(R"(^test (\S+) (- should panic )?\.\.\. )");
    std::vector<std::string> names;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        // The match points into `text`, which the next getline overwrites, so the name is copied
        // into the vector at once.
        if (std::regex_search(text, match, line)) names.push_back(match[1]);
    }
    return names;
}

// The names are in sorted order, which is how the program lists and reports them. A colon sorts
// before an underscore, so the rows of word_count come before word_count_of_nothing. The shuffle
// test also relies on this order.
const std::vector<std::string> table_tests = {
    "carrier_lookup::none", "carrier_lookup::one",  "carrier_lookup::twelve", "parcel_count::none",
    "parcel_count::one",    "parcel_count::twelve", "word_count::miscounted", "word_count::one",
    "word_count::spaced",   "word_count_of_nothing"};

TEST(Tables, EveryRowIsListedAsATestOfItsOwn) {
    const SuiteRun result = run(tables_suite, {"--list"});
    std::string listing;
    for (const std::string& name : table_tests) listing += name + ": test\n";
    // The listing is compared whole, so a table must not appear under its own name beside its
    // rows.
    EXPECT_EQ(result.out, listing + "\n10 tests, 0 benchmarks\n");
    EXPECT_EQ(result.status, 0);
}

TEST(Tables, RowsRunOneByOneAndCountAsTests) {
    // One thread makes the tests finish in the order in which they start; with more, the order of
    // the result lines could change from run to run.
    const SuiteRun result = run(tables_suite, {"--test-threads", "1"});
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(reported_names(result.out), table_tests);
    // The summary accounts for all ten tests, 6 + 1 + 3, so each row counts by itself and an
    // ignored row does not take its table along.
    for (const char* line : {"test carrier_lookup::one ... ignored, needs the carrier's sandbox\n",
                             "test word_count::spaced ... ok\n", "test parcel_count::none ... ok\n",
                             "failures:\n    word_count::miscounted\n",
                             "test result: FAILED. 6 passed; 1 failed; 3 ignored; 0 measured; 0 "
                             "filtered out;"}) {
        EXPECT_TRUE(contains(result.out, line)) << line << " in\n" << result.out;
    }
}

TEST(Tables, FiltersSelectARowByItsNameOrATableByItsPrefix) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> ran;
        std::string counts;
    };
    // The selected and the filtered-out tests add up to ten in each case. "word_count" also
    // matches word_count_of_nothing, which gives four tests, and --skip takes one away; with the
    // colons only the three rows match. An exact "parcel_count" selects nothing, because a table
    // is not a test itself.
    const std::vector<Case> cases = {
        {{"--exact", "word_count::spaced"},
         {"word_count::spaced"},
         "1 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out"},
        {{"word_count::"},
         {"word_count::miscounted", "word_count::one", "word_count::spaced"},
         "2 passed; 1 failed; 0 ignored; 0 measured; 7 filtered out"},
        {{"word_count", "--skip", "word_count::miscounted"},
         {"word_count::one", "word_count::spaced", "word_count_of_nothing"},
         "3 passed; 0 failed; 0 ignored; 0 measured; 7 filtered out"},
        {{"--exact", "parcel_count"},
         {},
         "0 passed; 0 failed; 0 ignored; 0 measured; 10 filtered out"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--test-threads", "1"});
        const SuiteRun result = run(tables_suite, args);
        // The exit status is not compared, because the second case includes the row that is meant
        // to fail.
        EXPECT_EQ(reported_names(result.out), c.ran) << c.args[0];
        EXPECT_TRUE(contains(result.out, c.counts)) << c.counts << " in\n" << result.out;
    }
}

TEST(Tables, AFailingRowNamesItselfAndItsCheck) {
    const std::string name = "word_count::miscounted";
    const SuiteRun result = run(tables_suite, {"--exact", name});
    EXPECT_EQ(result.status, 101);
    EXPECT_TRUE(contains(result.out, result_line(name, "FAILED"))) << result.out;
    // The position is that of the check in the shared body and is the same for each row, so only
    // the thread's name, which is the row's full name, tells which row failed.
    EXPECT_TRUE(
        contains(result.out, captured(name, report(name, position("words", "tables_suite.cpp"),
                                                   "assertion `words_in(row.text) == row.words` "
                                                   "failed\n  left: 3\n right: 2") +
                                                note)))
        << result.out;
}

TEST(Tables, AShuffleSeedGivesTheRowsOneOrder) {
    const std::vector<std::string> args = {"-Z", "unstable-options", "--shuffle-seed",
                                           "7",  "--test-threads",   "1"};
    const auto first = reported_names(run(tables_suite, args, true).out);
    EXPECT_EQ(reported_names(run(tables_suite, args, true).out), first);
    // This holds only as long as seed 7 does not happen to give the sorted order. The comparison
    // after sorting then shows that shuffling neither lost a row nor ran one twice.
    EXPECT_NE(first, table_tests);
    auto sorted = first;
    std::ranges::sort(sorted);
    EXPECT_EQ(sorted, table_tests);
}

TEST(Tables, RowsAreReportedByNameInJsonAndJunit) {
    // The list ends with an option that still lacks its value; each copy below adds its own
    // format, which therefore has to be the last argument.
    const std::vector<std::string> args = {"-Z", "unstable-options", "--exact", "parcel_count::one",
                                           "--format"};
    auto json = args;
    json.push_back("json");
    EXPECT_TRUE(contains(run(tables_suite, json, true).out,
                         R"({ "type": "test", "name": "parcel_count::one", "event": "ok")"));
    auto junit = args;
    junit.push_back("junit");
    // JUnit names the table as the row's class.
    EXPECT_TRUE(contains(run(tables_suite, junit, true).out,
                         R"(<testcase classname="parcel_count" name="one" )"));
}

TEST(Tables, LabelsThatCannotNameTheirRowsStopTheProgramBeforeAnyTestRuns) {
    const SuiteRun result = run(BAD_TABLES_SUITE, {});
    // Standard output must be empty, without even the line that announces a run, since the labels
    // are checked before anything else is reported.
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.out, "");
    const auto prefix = [](const std::string& table) {
        return "error: the table `" + table + "` at " +
               name_position("bad_tables_suite.cpp", "VERDICT_TABLE", table) + ": ";
    };
    // Rows are counted from one and all faults are listed in a single start, so an adopter can
    // mend them together. Labels that are unfit by themselves come before shared ones: in
    // unfit_labels rows 2 to 5 are named first and then rows 1 and 6, which are both "fine". The
    // table good_labels gets no line, although the program stops.
    EXPECT_EQ(result.err, prefix("repeats") + "rows 1, 3 and 5 share the label `first`\n" +
                              prefix("repeats") + "rows 2 and 4 share the label `again`\n" +
                              prefix("unfit") + "row 2 has an empty label\n" + prefix("unfit") +
                              "row 3's label \"two words\" is not ASCII letters, digits and `_`\n" +
                              prefix("unfit") +
                              "row 4's label \"a::b\" is not ASCII letters, digits and `_`\n" +
                              prefix("unfit") +
                              "row 5's label \"caf\u00e9\" is not ASCII letters, digits and `_`\n" +
                              prefix("unfit") + "rows 1 and 6 share the label `fine`\n");
}

TEST(Fixtures, BuiltAndDestroyedOnTheTestsThreadHoweverTheBodyEnds) {
    const std::string built = "fixture built on a test thread\n";
    const std::string destroyed = "fixture destroyed on the thread that built it\n";
    struct Case {
        std::string name;
        int status;
        std::string out;
        std::string failure;  // the report's text, at the check or else at the name
    };
    // "body done" is expected only where the body runs to its end. The line about the destroyed
    // fixture is expected after a failed check, a skip and an exception as well, while a fixture
    // that could not be built is never destroyed.
    const std::vector<Case> cases = {
        {"fixture_passes", 0, built + "body done\n" + destroyed, ""},
        {"fixture_fails_a_check", 101, built + destroyed,
         "assertion `left == right` failed\n  left: 4\n right: 3"},
        {"fixture_skips", 0, built + destroyed, ""},
        {"fixture_throws", 101, built + destroyed, "the body threw"},
        {"fixture_cannot_be_built", 101, "",
         "the fixture `Unreachable` failed to construct: no database here"},
        {"fixture_throws_a_number", 101, "",
         "the fixture `ThrowsANumber` failed to construct: it threw a value of type `int`"},
    };
    for (const Case& c : cases) {
        const SuiteRun result =
            run(fixtures_suite, {"--exact", c.name, "--test-threads", "1", "--nocapture"});
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_TRUE(contains(result.out, c.out)) << c.name << ":\n" << result.out;
        // An empty expected output is contained in any text, so the check above proves nothing for
        // the two fixtures that fail to construct. This one requires that no fixture was built
        // there.
        EXPECT_EQ(contains(result.out, "fixture built"), !c.out.empty()) << result.out;
        // A failed check knows its own place. An exception from the body or from the fixture's
        // constructor carries none, so the report points to the test's name in its declaration.
        const std::string where =
            c.name == "fixture_fails_a_check"
                ? position("fixture_check", "fixtures_suite.cpp")
                : name_position("fixtures_suite.cpp", "VERDICT_FIXTURE_TEST", c.name);
        EXPECT_EQ(result.err, c.failure.empty() ? "" : report(c.name, where, c.failure) + note)
            << c.name;
    }
    // The result line is looked for in a run without --nocapture, because uncaptured output would
    // land between the test's name and its result.
    EXPECT_TRUE(contains(run(fixtures_suite, {"--exact", "fixture_skips"}).out,
                         result_line("fixture_skips", "ignored, no carrier today")));
}

TEST(FixedList, ABoundBodyStopsTheRunBeforeAnyTest) {
    const SuiteRun result = run(BOUND_IN_FIXED_LIST, {});
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.out, "");
    // The place of the panic is not compared, only the start of the report and its text. The name
    // 'main' shows that the refusal comes from the program's main thread and not from a test.
    EXPECT_TRUE(result.err.starts_with("\nthread 'main' (ID) panicked at ")) << result.err;
    EXPECT_TRUE(contains(result.err,
                         ":\nthe test `bound::row` has a bound body (a table row): the fixed list "
                         "takes plain test functions and benchmarks; run it through verdict::main "
                         "or verdict::run_registered\n"))
        << result.err;
}

// The suite of ported constructs: each one-to-one form, and the failure
// texts of the new checks.
const std::string ports_suite = PORTS_SUITE;

std::string port_position(const std::string& marker) {
    return position(marker, "ports_suite.cpp");
}

// Runs the ports suite's test `name` alone: it fails, and its captured
// output is `output` exactly.
void expect_port_failed(const std::string& name, const std::string& output) {
    // Like expect_failed, but for the other suite. That helper always starts the checks suite and
    // so cannot be used here.
    const SuiteRun result = run(ports_suite, {"--exact", name, "--test-threads", "1"});
    EXPECT_EQ(result.status, 101);
    EXPECT_TRUE(contains(result.out, result_line(name, "FAILED"))) << result.out;
    EXPECT_TRUE(contains(result.out, captured(name, output))) << result.out;
}

TEST(Ports, EachConstructNamesItsTestsByTheDocumentedRule) {
    const SuiteRun result = run(ports_suite, {"--list"});
    // These are samples, one or more for each way of forming a name; the total below covers the
    // rest and changes with each test added to the suite.
    for (const char* name :
         {"splits_words", "stocktake_counts_bolts", "checksum_of_one_byte::AddSum",
          "checksum_of_nothing::ShortSum", "sums::sees_every_byte::ShortSum",
          "sums::is_stable::AddSum", "parses_a_count::false_1", "parses_a_count::true_10",
          "wraps_text::breaks_at_the_width", "wraps_stocked_text::nothing_at_all",
          "wraps_shared_text::fits_on_one_line", "doubles_stay_even::30"}) {
        EXPECT_TRUE(contains(result.out, std::string(name) + ": test\n")) << name;
    }
    EXPECT_TRUE(contains(result.out, "\n37 tests, 0 benchmarks\n")) << result.out;
    // Only the type meant to be broken fails among the typed tests.
    const SuiteRun typed = run(ports_suite, {"sum", "--test-threads", "1"});
    EXPECT_TRUE(contains(typed.out,
                         "failures:\n    sums::sees_every_byte::ShortSum\n\ntest result: "
                         "FAILED. 8 passed; 1 failed;"))
        << typed.out;
}

TEST(Ports, AFixtureSetsUpAndTearsDownEachTestAndBuildsWhatTheyShareOnce) {
    const SuiteRun result =
        run(ports_suite, {"stocktake_counts", "--test-threads", "1", "--nocapture"});
    EXPECT_EQ(result.status, 0) << result.out;
    // The four lines must follow one another directly, which fixes the order: what is shared is
    // built first, then come the set-up, the body and the tear-down.
    EXPECT_TRUE(contains(result.out, "shared depot built\nset up\nbody\ntorn down\n"))
        << result.out;
    EXPECT_TRUE(contains(result.out, "test stocktake_counts_nuts ... set up\ntorn down\nok\n"))
        << result.out;
    // The first and the last place where the text occurs are the same, so it occurs once. That it
    // occurs at all was checked above; otherwise both searches would return npos and be equal as
    // well.
    EXPECT_EQ(result.out.find("shared depot built"), result.out.rfind("shared depot built"));
}

TEST(Ports, SectionsRunEachLeafOnceWithTheSetUpRunAfresh) {
    const SuiteRun result = run(ports_suite, {"--exact", "sections_run_each_leaf_once",
                                              "--test-threads", "1", "--nocapture"});
    EXPECT_EQ(result.status, 0) << result.out;
    // The three lines are compared as one block, so a leaf that ran twice or out of order would
    // break it. --nocapture is needed, since the output of a passing test is not shown otherwise.
    EXPECT_TRUE(
        contains(result.out, "leaf adding/one more\nleaf adding/none more\nleaf removing\n"))
        << result.out;
}

TEST(Ports, AFailedSectionNamesItsPathAndTheOtherLeavesStillRun) {
    // The path goes from the outer section to the inner one and follows the two values. The line
    // after the note comes from a later leaf, so the failure ended only its own leaf.
    expect_port_failed("section_fails",
                       report("section_fails", port_position("section_check"),
                              "assertion `--count == 1` failed\n  left: 0\n right: 1\nin section "
                              "\"counting\" > \"down\"") +
                           note + "later leaves still run\n");
    // The report stands at the second use of the name, where the clash is noticed, and its text
    // gives both places, the earlier one first.
    expect_port_failed(
        "section_name_repeated_fails",
        report("section_name_repeated_fails", port_position("twice"),
               "the section name \"twice\" is used twice in one scope: at " +
                   port_position("first_twice") + " and at " + port_position("twice")) +
            note);
}

TEST(Ports, TypedGroupFailureNamesTheTypesTest) {
    const std::string name = "sums::sees_every_byte::ShortSum";
    // Both sides are 97, the code of the letter a: with this type the second byte adds nothing to
    // the sum. The printed values have to make that visible, and the test's name has to end in the
    // type.
    expect_port_failed(name, report(name, port_position("group_check"),
                                    "assertion failed: T::of(\"ab\") != T::of(\"a\")\n  left: "
                                    "97\n right: 97") +
                                 note);
}

TEST(Ports, NewChecksShowBothValuesAndWhatWasThrown) {
    struct Case {
        std::string name;
        // The reports are listed in the order in which the checks fail, because their texts are
        // joined into one expected output.
        std::vector<std::pair<std::string, std::string>> reports;  // marker, text
    };
    // The distance can be worked out: doubles just above 1.0 are 2^-52 apart, and 1e-7 divided by
    // that is about 450359962.7, so the nearest double is 450359963 steps away. Values without a
    // printed form still name their type, so the check compiles and its failure can be read.
    const std::vector<Case> cases = {
        {"throw_checks_fails",
         {{"no_throw",
           "expected `parse_count(\"1x\")` to throw nothing, but it threw "
           "`std::invalid_argument` with what() \"trailing characters\""},
          {"throws_any", "expected `parse_count(\"7\")` to throw, but it threw nothing"}}},
        {"string_checks_fails",
         {{"string_equal",
           "assertion failed: sender == receiver\n  left: \"Depot North\"\n right: \"Depot "
           "South\""},
          {"string_ne",
           "assertion `std::string_view(sender) != \"Depot North\"` failed\n  left: "
           "\"Depot North\"\n right: "
           "\"Depot North\""},
          {"string_truth", "assertion failed: sender.starts_with(\"South\")"}}},
        {"relational_checks_fails",
         {{"ge", "assertion `stocked >= ordered` failed\n  left: 4\n right: 7"},
          {"decomposed_gt", "assertion failed: stocked > ordered\n  left: 4\n right: 7"},
          {"lt", "assertion `ordered < stocked` failed: order 12 of 3.5\n  left: 7\n right: 4"}}},
        {"float_checks_fails",
         {{"ulps",
           "assertion `left == right within 4 ULPs` failed\n    left: 1.0\n   right: "
           "1.0000001\ndistance: 450359963 ULPs"}}},
        {"unprintable_values_fails",
         {{"unprintable",
           "assertion failed: first == ports::Pallet{2}\n  left: <no printed form: "
           "ports::Pallet>\n right: <no printed form: ports::Pallet>"}}},
    };
    for (const Case& c : cases) {
        std::string output;
        for (const auto& [marker, text] : c.reports) {
            output += report(c.name, port_position(marker), text);
            // The binding refers to the pair inside the vector, so comparing addresses picks out
            // the first report without a counter. The note belongs after that one only.
            if (&marker == &c.reports.front().first) output += note;
        }
        expect_port_failed(c.name, output);
    }
}

TEST(OwnMain, TakesItsOwnFlagsAndTheRunnerReadsTheRest) {
    // The program's own flag is mixed with the runner's, so the program has to take --depot and
    // its value out before the runner reads the rest.
    const SuiteRun with_flag =
        run(OWN_FLAGS_SUITE, {"--depot", "north", "--nocapture", "--exact", "sees_the_depot_flag"});
    EXPECT_EQ(with_flag.status, 0) << with_flag.out << with_flag.err;
    EXPECT_TRUE(contains(with_flag.out, "depot: north\ntest sees_the_depot_flag ... ok\n"))
        << with_flag.out;
    // Without its flag the test fails; an unknown flag is still refused.
    EXPECT_EQ(run(OWN_FLAGS_SUITE, {}).status, 101);
    const SuiteRun unknown = run(OWN_FLAGS_SUITE, {"--store", "north"});
    EXPECT_EQ(unknown.status, 101);
    EXPECT_TRUE(contains(unknown.err, "Unrecognized option: 'store'")) << unknown.err;
}

// A program on the registry's entry takes the options a CI wants as they
// are; a fixed list's program still refuses them, as it always has.
TEST(AdopterEntry, TakesCiOptionsPlainlyWhereAFixedListRefusesThem) {
    const std::vector<std::string> args{"--fail-fast", "--report-time", "--format",
                                        "junit",       "--exact",       "parcel_count::one"};
    const SuiteRun adopter = run(tables_suite, args);
    EXPECT_EQ(adopter.status, 0) << adopter.err;
    EXPECT_EQ(adopter.err, "");
    EXPECT_TRUE(contains(adopter.out, R"(classname="parcel_count" name="one" time=")"))
        << adopter.out;
    // The schema check returns its complaints as text, so an empty string means that the report is
    // valid.
    EXPECT_EQ(test_support::junit_schema_errors(adopter.out), "");

    // The same arguments go to the other kind of program. It stops at the first option it refuses,
    // so only fail-fast is named, and standard output stays empty because no test is even looked
    // up.
    const SuiteRun fixed = run(suite, args);
    EXPECT_EQ(fixed.status, 101);
    EXPECT_EQ(fixed.out, "");
    EXPECT_EQ(fixed.err,
              "error: The \"fail-fast\" flag is only accepted on the nightly compiler with -Z "
              "unstable-options\n");
}

// The help of an adopter's program is held whole in adopter_help.txt.
TEST(AdopterEntry, HelpDescribesTheOptionsWithoutAGate) {
    const SuiteRun help = run(tables_suite, {"--help"});
    EXPECT_EQ(help.status, 0);
    // The file is read in binary mode, so that line ends are compared as they are stored on any
    // platform.
    std::ifstream file(std::string(SOURCE_ROOT) + "/tests/options/adopter_help.txt",
                       std::ios::binary);
    // The test must stop here if the file is missing. The search for the placeholder would return
    // npos in an empty text, and replace throws for a position past the end.
    ASSERT_TRUE(file);
    std::string expected{std::istreambuf_iterator<char>(file), {}};
    const std::string placeholder = "PROGRAM";
    // The help shows the path by which the program was started, which depends on the build
    // directory, so the stored text has a placeholder there. Only its first occurrence is
    // replaced.
    expected.replace(expected.find(placeholder), placeholder.size(), tables_suite);
    EXPECT_EQ(help.out, expected);
    EXPECT_FALSE(contains(help.out, "nightly"));
}

}  // namespace

namespace {

// What the two listeners of the listeners suite write, the leak checker's line
// aside: the results, the failure text among them, and the counts.
std::string listened_lines(bool with_leak) {
    const std::string file = "listeners_suite.cpp";
    // The lines follow the order in which the events are heard. The leak checker speaks after the
    // other listener has written the result of b_leaks_one, so its line goes between that result
    // and the next one.
    std::string lines = "[terse] 5 tests\n[terse] PASS a_cleans_up\n[terse] PASS b_leaks_one\n";
    if (with_leak) lines += "[leaks] b_leaks_one left 1 object(s)\n";
    // Each line of the failed test's output gets its own prefix, also the empty one with which the
    // report begins. d_should_panic has no report of its own, only the reason in parentheses, and
    // its position is that of its name.
    lines +=
        "[terse] FAIL c_fails_a_check\n[terse] | before the check\n[terse] | \n"
        "[terse] | thread 'c_fails_a_check' (ID) panicked at " +
        position("fails", file) +
        ":\n[terse] | assertion `2 + 2 == 5` failed\n[terse] |   left: 4\n"
        "[terse] |  right: 5\n[terse] | " +
        note + "[terse] FAIL d_should_panic (test did not panic as expected at " +
        name_position(file, "VERDICT_TEST", "d_should_panic") +
        ")\n[terse] SKIP e_not_today (flaky)\n"
        "[terse] 2 passed, 2 failed, 1 ignored, 0 filtered out\n";
    return lines;
}

SuiteRun run_listeners_suite(std::vector<std::string> args, bool isolated) {
    args.insert(args.begin(), LISTENERS_SUITE);
    args.insert(args.end(), {"--test-threads", "1"});
    // The options are built here and not through run(), because isolation needs a setting that
    // run() does not offer.
    auto options = clean_options();
    if (isolated) options.env["VERDICT_ISOLATE"] = "1";
    const auto result = test_support::run_process(args, options);
    return {without_thread_ids(result.out), without_thread_ids(result.err), result.status};
}

TEST(Listeners, HearEveryResultAfterTheReportInProcess) {
    const SuiteRun result = run_listeners_suite({}, false);
    EXPECT_EQ(result.status, 101);
    // Standard error is compared whole, so it must hold the listeners' lines and nothing else; the
    // runner's report goes to standard output.
    EXPECT_EQ(result.err, listened_lines(true));
    // The report on standard output is the runner's own, untouched.
    EXPECT_TRUE(contains(result.out, "test result: FAILED. 2 passed; 2 failed; 1 ignored;"))
        << result.out;
    EXPECT_FALSE(contains(result.out, "[terse]")) << result.out;
}

TEST(Listeners, HearTheSameEventsFromTheSupervisorWhenIsolated) {
    // The tests run in a worker process: the leak checker, in the supervisor,
    // sees none of their objects, but every event reaches it.
    const SuiteRun result = run_listeners_suite({}, true);
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(result.err, listened_lines(false));
}

TEST(Listeners, LeaveTheResultsToReadAfterARunThatPassed) {
    for (const bool isolated : {false, true}) {
        const SuiteRun result =
            run_listeners_suite({"--skip", "c_fails", "--skip", "d_should"}, isolated);
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string after =
            "[after] a_cleans_up PASS timed yes output 12\n"
            "[after] b_leaks_one PASS timed yes output 0\n"
            "[after] e_not_today SKIP timed no output 0\n";
        EXPECT_TRUE(
            result.err.ends_with("[terse] 2 passed, 0 failed, 1 ignored, 2 filtered out\n" + after))
            << "isolated: " << isolated << '\n'
            << result.err;
    }
}

}  // namespace

namespace {

SuiteRun run_one_thread(const std::string& executable, std::vector<std::string> args) {
    // The options are appended, so a flag that belongs to the program itself stays in front of the
    // runner's.
    args.insert(args.end(), {"--test-threads", "1"});
    return run(executable, std::move(args));
}

TEST(ConsoleReport, AListenerOfTheUsersTakesItsPlaceAndHearsEachFailedCheck) {
    const std::string file = "custom_report_suite.cpp";
    const SuiteRun result = run_one_thread(CUSTOM_REPORT_SUITE, {"--terse_output"});
    // Only `fails` failed, which main forgives after reading the results.
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::string where = position("fails", file);
    // This listener prints the file and the line but no column, so the text from the last colon on
    // is cut off: "a.cpp:12:5" becomes "a.cpp:12".
    const std::string line = where.substr(0, where.rfind(':'));
    const std::string fails =
        "*** Test fails starting.\n*** Failure in " + line + " (fails)\nassertion `1 == 2`";
    EXPECT_TRUE(contains(result.out, fails)) << result.out;
    for (const std::string expected :
         {"*** Test fails ending.\n", "*** Test prints_message starting.\n",
          "*** Test succeeds ending.\n", "TEST FAILED\nrunner status 101\n"}) {
        EXPECT_TRUE(contains(result.out, expected)) << expected << " in\n" << result.out;
    }
    // The printer hears the failure as it happens, before the test ends; the
    // runner's own report is gone.
    EXPECT_LT(result.out.find("*** Failure in"), result.out.find("*** Test fails ending."));
    EXPECT_FALSE(contains(result.out, "test result:")) << result.out;
    EXPECT_FALSE(contains(result.out, "Printing something")) << result.out;
}

TEST(ConsoleReport, RemovedLeavesStandardOutputToTheProgram) {
    const SuiteRun result = run_one_thread(CUSTOM_REPORT_SUITE, {"--no_report"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Equality shows that neither the runner nor a listener wrote anything; the one line left is
    // the program's own.
    EXPECT_EQ(result.out, "runner status 101\n");
}

TEST(ConsoleReport, StaysTheRunnersOwnWhenNoneIsSet) {
    const SuiteRun result = run_one_thread(CUSTOM_REPORT_SUITE, {});
    EXPECT_EQ(result.status, 0) << result.err;
    // This is the baseline for the two tests above: without a flag the same program gives the
    // runner's usual report, followed by its own line.
    EXPECT_TRUE(contains(result.out, "test fails ... FAILED\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "test result: FAILED. 2 passed; 1 failed;")) << result.out;
    EXPECT_TRUE(result.out.ends_with("runner status 101\n")) << result.out;
}

TEST(LeakChecker, AListenerFailsTheTestThatLeaked) {
    const std::string file = "leak_check_suite.cpp";
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(isolated ? "isolated" : "in process");
        std::vector<std::string> args = {LEAK_CHECK_SUITE, "--test-threads", "1"};
        auto options = clean_options();
        // A worker process is started by the runner and not with the command line given here, so
        // in that mode the checker is asked for through the environment. Otherwise the flag goes
        // right behind the program's path, ahead of the runner's options.
        if (isolated) {
            // The worker processes hear the test's start and end themselves.
            options.env["VERDICT_ISOLATE"] = "1";
            options.env["LEAK_CHECK"] = "1";
        } else {
            args.insert(args.begin() + 1, "--check_for_leaks");
        }
        const auto process = test_support::run_process(args, options);
        const std::string out = without_thread_ids(process.out);
        EXPECT_EQ(process.status, 101) << out << process.err;
        EXPECT_TRUE(contains(out, result_line("does_not_leak", "ok"))) << out;
        EXPECT_TRUE(contains(out, result_line("leaks_water", "FAILED"))) << out;
        // The failure is the test's own, at its declaration, in its output.
        const std::string leaked =
            report("leaks_water", name_position(file, "VERDICT_TEST", "leaks_water"),
                   "Leaked 1 unit(s) of Water!");
        // The leak is found after the body has ended, yet its report has to be in the captured
        // output of leaks_water. It points to the test's declaration, as no check failed in the
        // body.
        EXPECT_TRUE(contains(out, captured("leaks_water", leaked + note))) << out;
    }
}

TEST(LeakChecker, LeavesEveryTestPassingWhenNotAdded) {
    // Without the flag the same leak goes unnoticed, so the failure above comes from the added
    // listener and not from the test's body.
    const SuiteRun result = run_one_thread(LEAK_CHECK_SUITE, {});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(contains(result.out, "test result: ok. 2 passed;")) << result.out;
}

}  // namespace

namespace {

SuiteRun run_tagged(const std::string& tags, std::vector<std::string> args) {
    args.insert(args.begin(), TAGGED_SUITE);
    args.insert(args.end(), {"--test-threads", "1"});
    auto options = clean_options();
    // Set after clean_options, which clears this very variable; in the other order the setting
    // would be lost.
    options.env["VERDICT_TAGS"] = tags;
    const auto result = test_support::run_process(args, options);
    // The output is returned with its thread ids, which is enough here because the tag cases
    // expect no failure report.
    return {result.out, result.err, result.status};
}

TEST(Tags, TheSettingPicksTheTestsThatCarryThem) {
    // A plain tag adds the tests that carry it, and a tag with ~ takes tests away. syncs_the_store
    // has both db and net.remote, so "db" selects it and "db ~net.remote" does not. With negated
    // tags alone all tests remain that carry none of them, among them those without a tag.
    const struct {
        std::string tags;
        std::vector<std::string> ran;
    } cases[] = {
        {"db", {"reads_the_store", "syncs_the_store"}},
        {"net.remote,rows",
         {"pings_the_depot", "syncs_the_store", "weighs_its_row::heavy", "weighs_its_row::light"}},
        {"db ~net.remote", {"reads_the_store"}},
        {"~db,~rows,~slow-ish", {"shelves_its_row::heavy", "shelves_its_row::light", "untagged"}},
    };
    for (const auto& c : cases) {
        const SuiteRun result = run_tagged(c.tags, {});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        std::string expected = "\nrunning " + std::to_string(c.ran.size()) +
                               (c.ran.size() == 1 ? " test\n" : " tests\n");
        for (const std::string& name : c.ran) expected += result_line(name, "ok");
        expected += "\ntest result: ok. " + std::to_string(c.ran.size()) +
                    " passed; 0 failed; 0 ignored; 0 measured; " +
                    std::to_string(8 - c.ran.size()) + " filtered out; finished in ";
        EXPECT_TRUE(result.out.starts_with(expected)) << c.tags << '\n' << result.out;
    }
}

TEST(Tags, AListingShowsThemOnlyWhenAsked) {
    auto options = clean_options();
    // The two filters together select five tests, and the terse format leaves out the total at the
    // end of the listing.
    const std::vector<std::string> args = {TAGGED_SUITE, "--list", "--format",
                                           "terse",      "_the_",  "shelves"};
    const std::string plain = test_support::run_process(args, options).out;
    EXPECT_EQ(plain,
              "pings_the_depot: test\nreads_the_store: test\nshelves_its_row::heavy: test\n"
              "shelves_its_row::light: test\nsyncs_the_store: test\n");
    options.env["VERDICT_LIST_TAGS"] = "1";
    // The same arguments are used again, so the environment variable is the only difference. Tests
    // without a tag, such as the rows of shelves_its_row, get no extra line.
    const std::string tagged = test_support::run_process(args, options).out;
    EXPECT_EQ(tagged,
              "pings_the_depot: test\n    tags: net.remote slow-ish\nreads_the_store: test\n"
              "    tags: db\nshelves_its_row::heavy: test\nshelves_its_row::light: test\n"
              "syncs_the_store: test\n    tags: db net.remote\n");
}

// The fixture's constructor reads the row; the body checks what it read.
TEST(FixtureTables, EachRowBuildsItsFixture) {
    // The filter matches the rows of weighs_its_row and of shelves_its_row, two each, which makes
    // the four passed tests.
    const SuiteRun result = run(TAGGED_SUITE, {"its_row", "--test-threads", "1"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(contains(result.out, "test result: ok. 4 passed; 0 failed;")) << result.out;
}

}  // namespace
