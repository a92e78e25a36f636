// The JUnit document for synthetic events: every byte, single line, valid.

#include "formats/junit.hpp"

#include <gtest/gtest.h>

#include "format_support.hpp"
#include "junit_schema.hpp"

namespace {

using namespace std::chrono_literals;
using format_test::named;
using format_test::RecordingSink;
using format_test::result_of;
using verdict::OutcomeKind;
using verdict::TestKind;

// Checks the JUnit XML that a run's results turn into, byte for byte. The formatter writes the
// declaration at run_start, keeps the results, and writes the rest as one line at run_end, so an
// expected document is the declaration, suite_head, the testcase elements and suite_tail joined
// together. Most tests go through document_of, which plays a whole run; those that look at the
// text midway or need another level of detail send the events themselves. Several documents are
// also held against a schema, whose own strictness is tested near the end.
const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// Ends with the only newline of the document. The two empty elements belong to the suite, and the
// schema wants both of them, in this order.
const std::string suite_tail = "<system-out/><system-err/></testsuite></testsuites>\n";

// The parameters follow the order of the attributes: failures, tests, skipped. Errors are a fixed
// 0, and the space before the closing bracket is part of the expected bytes.
std::string suite_head(std::size_t failed, std::size_t total, std::size_t skipped) {
    return R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" failures=")" +
           std::to_string(failed) + "\" tests=\"" + std::to_string(total) + "\" skipped=\"" +
           std::to_string(skipped) + "\" >";
}

class JunitDocument : public testing::Test {
  protected:
    // Builds the formatter with its default detail, the one used for standard output. The test of
    // the copy passes Detail::Copy itself.
    verdict::JunitFormatter formatter() const {
        return verdict::JunitFormatter(recording.context(options));
    }

    // The whole document for a run of these results, each counted as failed or not.
    std::string document_of(const std::vector<verdict::TestResult>& results) const {
        // The results only point to their descriptors, so the caller has to keep those alive
        // during the call. Reading the text at the end drains the recording, which is why this can
        // be called repeatedly within one test.
        auto junit = formatter();
        verdict::RunSummary summary;
        summary.total = results.size();
        junit.run_start({results.size(), std::nullopt});
        for (const verdict::TestResult& result : results) {
            junit.test_result(result);
            // Only failures are counted. Ignored results would still be written as skipped="0", so
            // a test with ignored results has to fill in its own summary.
            if (result.outcome.failed()) ++summary.failed;
        }
        junit.run_end(summary);
        return recording.text();
    }

    RecordingSink recording;
    verdict::Options options;
};

TEST_F(JunitDocument, HoldsResultsUntilTheRunEndsThenWritesOneLine) {
    const auto quiet = named("pass_quiet");
    const auto plain = named("fail_plain");
    const auto skipped = named("skipped");
    const auto noted = named("fail_note");
    const auto slow = named("too_slow");
    const auto silent = named("fail_silent");
    auto junit = formatter();
    // The seed 7 leaves no trace in the document: the next check finds the declaration alone.
    junit.run_start({6, 7});
    // This read takes the declaration out of the recording, so the final comparison starts at
    // suite_head.
    EXPECT_EQ(recording.text(), declaration);

    junit.test_start(quiet);
    junit.timeout(quiet);
    // The output must not appear, because a passing test's output is hidden while show_output is
    // off.
    junit.test_result(result_of(quiet, {}, "chatter"));
    // The text contains the sequence that would end a CDATA section. It is split after "]]", and
    // the ">" opens the next section. The newline is written between sections as &#xA;, which
    // keeps the document on one line.
    junit.test_result(result_of(plain, {OutcomeKind::Failed}, "a]]>b\nc"));
    // An ignored test gets no testcase element; it shows only in the skipped count of the suite.
    junit.test_result(result_of(skipped, {OutcomeKind::Ignored}));
    junit.test_result(result_of(noted, {OutcomeKind::FailedWithNote, "wrong text"}, "x"));
    // A time-limit failure has the type "timeout" and drops its captured output, unlike the other
    // failures here. 1250 ms become 1.25.
    junit.test_result(result_of(slow, {OutcomeKind::TimeFailed}, "slow", 1250ms));
    junit.test_result(result_of(silent, {OutcomeKind::Failed}));
    // Nothing per test: an interrupted run leaves only the declaration.
    EXPECT_EQ(recording.text(), "");

    verdict::RunSummary summary;
    // The six include the ignored test: 1 passed + 4 failed + 1 ignored, although only five
    // testcase elements are written.
    summary.total = 6;
    summary.passed = 1;
    summary.failed = 4;
    summary.ignored = 1;
    junit.run_end(summary);
    EXPECT_EQ(recording.text(),
              suite_head(4, 6, 1) +
                  R"(<testcase classname="integration" name="pass_quiet" time="0"/>)"
                  R"(<testcase classname="integration" name="fail_plain" time="0">)"
                  R"(<failure type="assert"/><system-out><![CDATA[a]]]]><![CDATA[>b]]>&#xA;)"
                  R"(<![CDATA[c]]></system-out></testcase>)"
                  R"(<testcase classname="integration" name="fail_note" time="0">)"
                  R"(<failure message="wrong text" type="assert"/>)"
                  R"(<system-out><![CDATA[x]]></system-out></testcase>)"
                  R"(<testcase classname="integration" name="too_slow" time="1.25">)"
                  R"(<failure type="timeout"/></testcase>)"
                  R"(<testcase classname="integration" name="fail_silent" time="0">)"
                  R"(<failure type="assert"/></testcase>)" +
                  suite_tail);
}

// Pairs a test name and its kind with the classname and name attributes expected for it.
struct NameCase {
    std::string name;
    TestKind kind;
    std::string element;
};

TEST_F(JunitDocument, ClassAndNameFollowTheTestKind) {
    const std::vector<NameCase> cases = {
        {"a::b", TestKind::Integration, R"(classname="integration" name="a::b")"},
        {"store::rows::keeps_order", TestKind::Unit,
         R"(classname="store::rows" name="keeps_order")"},
        {"top_level", TestKind::Unit, R"(classname="tests" name="top_level")"},
        {"ends::", TestKind::Unit, R"(classname="ends" name="")"},
        {"guide.md - parse", TestKind::Unit, R"(classname="tests" name="guide.md - parse")"},
        {" guide.md\t - \tparse (line 12) ", TestKind::Example,
         R"x(classname="guide.md" name="parse (line 12)")x"},
        {"guide.md\t-\tparse", TestKind::Example,
         R"(classname="unknown" name="guide.md&#x9;-&#x9;parse")"},
        {"no separator", TestKind::Example, R"(classname="unknown" name="no separator")"},
        {"a - b - c", TestKind::Example, R"(classname="unknown" name="a - b - c")"},
        {"x::y", TestKind::Unknown, R"(classname="unknown" name="x::y")"},
    };
    // Each case is a full run with one passing result, so the surrounding document is the same and
    // only the element varies.
    for (const NameCase& c : cases) {
        const auto test = named(c.name, c.kind);
        EXPECT_EQ(document_of({result_of(test, {})}), declaration + suite_head(0, 1, 0) +
                                                          "<testcase " + c.element +
                                                          " time=\"0\"/>" + suite_tail)
            << c.name;
    }
}

// The time comes from the third benchmark number, 2,500,000,000 ns or 2.5 s, since the result
// itself has no run time. The class gets the prefix "benchmark::", the median and deviation are
// not written, and this element alone has a space before its closing slash.
TEST_F(JunitDocument, BenchmarkCaseTakesItsTotalMeasuredTime) {
    const auto test = named("codec::encode", TestKind::Unit);
    EXPECT_EQ(document_of({result_of(test, {OutcomeKind::Bench, {}, {120, 7, 2'500'000'000}})}),
              declaration + suite_head(0, 1, 0) +
                  R"(<testcase classname="benchmark::codec" name="encode" time="2.5" />)" +
                  suite_tail);
}

TEST_F(JunitDocument, PassedOutputOnlyWhenSuccessesAreShown) {
    const auto test = named("chatty");
    const std::string hidden = R"(<testcase classname="integration" name="chatty" time="0"/>)";
    // The final newline of "hi\n" leaves nothing after it, yet an empty CDATA section still
    // follows the &#xA;.
    const std::string shown =
        R"(<testcase classname="integration" name="chatty" time="0">)"
        R"(<system-out><![CDATA[hi]]>&#xA;<![CDATA[]]></system-out></testcase>)";
    // The third case shows that empty output adds no system-out element even when successes are
    // shown.
    const struct {
        bool show;
        std::string output;
        std::string element;
    } cases[] = {{false, "hi\n", hidden}, {true, "hi\n", shown}, {true, "", hidden}};
    for (const auto& c : cases) {
        // Set before document_of, which builds a new formatter for each case.
        options.show_output = c.show;
        EXPECT_EQ(document_of({result_of(test, {}, c.output)}),
                  declaration + suite_head(0, 1, 0) + c.element + suite_tail)
            << c.show << " " << c.output;
    }
}

// Trailing zeros are dropped and small values keep their digits: 12,300,000 ns is 0.0123 and 1500
// ms is 1.5.
TEST_F(JunitDocument, TimesAreSecondsInShortestForm) {
    const auto fast = named("fast");
    const auto slow = named("slow");
    EXPECT_EQ(document_of({result_of(fast, {}, "", 12'300'000ns),
                           result_of(slow, {OutcomeKind::Failed}, "", 1500ms)}),
              declaration + suite_head(1, 2, 0) +
                  R"(<testcase classname="integration" name="fast" time="0.0123"/>)"
                  R"(<testcase classname="integration" name="slow" time="1.5">)"
                  R"(<failure type="assert"/></testcase>)" +
                  suite_tail);
}

TEST_F(JunitDocument, OddNamesNotesAndOutputStayOnOneValidLine) {
    const auto quoted = named("say \"hi\" <now> & then");
    const auto nested = named("outer\"q::inner<x>", TestKind::Unit);
    // This text goes into an attribute, where its newlines must be written as &#xA;: an XML parser
    // would turn raw ones into spaces.
    const std::string note =
        "panic did not contain expected string\n      panic message: \"a&b\"\n expected "
        "substring: \"<c>\"";
    // Combines what CDATA cannot carry as it is. Control characters and the invalid byte 0xFE each
    // become U+FFFD, "]]>" is split as usual, and "<?" is split as well, so that the two
    // characters never stand side by side in the document.
    const std::string output = "ctl\x01\x1b done\n]]> <?pi\xfe";
    const std::string document = document_of({
        result_of(quoted, {OutcomeKind::FailedWithNote, note}, output),
        result_of(nested, {OutcomeKind::Failed}, "\x0b"),
    });
    EXPECT_EQ(
        document,
        declaration + suite_head(2, 2, 0) +
            R"(<testcase classname="integration" name="say &quot;hi&quot; &lt;now&gt; &amp; then" time="0">)"
            R"(<failure message="panic did not contain expected string&#xA;      panic message: )"
            R"(&quot;a&amp;b&quot;&#xA; expected substring: &quot;&lt;c&gt;&quot;" type="assert"/>)"
            "<system-out><![CDATA[ctl\uFFFD\uFFFD done]]>&#xA;<![CDATA[]]]]><![CDATA[> "
            "<]]><![CDATA[?pi\uFFFD]]></system-out></testcase>"
            R"(<testcase classname="outer&quot;q" name="inner&lt;x&gt;" time="0">)"
            "<failure type=\"assert\"/><system-out><![CDATA[\uFFFD]]></system-out></testcase>" +
            suite_tail);
    // The first newline is also the last character, so the document is a single line whatever the
    // names, notes and output held.
    EXPECT_EQ(document.find('\n'), document.size() - 1);
    // An empty string means that the schema found no errors.
    EXPECT_EQ(test_support::junit_schema_errors(document), "");
}

// The copy for a CI viewer: where each test first failed, and how long every
// test took, timed or not. The same results on standard output keep the
// format's bytes.
TEST_F(JunitDocument, CopyCarriesTheFirstFailureAndRealTimes) {
    // Four tests cover the choices for the copy: a pass, a failure with a recorded point, a
    // failure with both a note and a point, and a failure with neither.
    const auto passed = named("passes");
    const auto checked = named("fails_a_check");
    const auto noted = named("fails_with_note");
    const auto bare = named("fails_elsewhere");
    // Makes a result as it is when times were not asked for: exec_time is empty while duration
    // still holds the time taken. Only the copy falls back on the duration; the standard format
    // writes 0.
    const auto untimed = [](verdict::TestResult result, std::chrono::nanoseconds took) {
        result.exec_time.reset();
        result.duration = took;
        return result;
    };
    auto check = untimed(result_of(checked, {OutcomeKind::Failed}, "report\n"), 2500us);
    // Only the first line of this message reaches the attribute; the left and right values are
    // dropped. The ampersand in the path must be escaped like other attribute text.
    check.failure = verdict::FailurePoint{"assertion `left == right` failed\n  left: 4\n right: 5",
                                          "src/a&b.cpp", 41};
    auto note = untimed(result_of(noted, {OutcomeKind::FailedWithNote, "text <x>"}), 3ms);
    // The text here differs from the note on purpose: the note wins as the message, while the file
    // and line still come from this point.
    note.failure = verdict::FailurePoint{"other text", "src/n.cpp", 7};
    const std::vector<verdict::TestResult> results = {
        untimed(result_of(passed, {}), 1500us), check, note,
        untimed(result_of(bare, {OutcomeKind::Failed}), 1ms)};

    // Called on the spot, so the formatter and its summary are gone before the same results are
    // run through the standard format below.
    const std::string copy = [&] {
        auto junit = verdict::JunitFormatter(recording.context(options),
                                             verdict::JunitFormatter::Detail::Copy);
        verdict::RunSummary summary;
        summary.total = results.size();
        // Filled in by hand and must match the three failing results, as the formatter takes the
        // suite's counts from the summary.
        summary.failed = 3;
        junit.run_start({results.size(), std::nullopt});
        for (const verdict::TestResult& result : results) junit.test_result(result);
        junit.run_end(summary);
        return recording.text();
    }();
    EXPECT_EQ(copy,
              declaration + suite_head(3, 4, 0) +
                  R"(<testcase classname="integration" name="passes" time="0.0015"/>)"
                  R"(<testcase classname="integration" name="fails_a_check" time="0.0025">)"
                  R"(<failure message="assertion `left == right` failed" type="assert" )"
                  R"(file="src/a&amp;b.cpp" line="41"/><system-out><![CDATA[report]]>&#xA;)"
                  R"(<![CDATA[]]></system-out></testcase>)"
                  R"(<testcase classname="integration" name="fails_with_note" time="0.003">)"
                  R"(<failure message="text &lt;x&gt;" type="assert" file="src/n.cpp" line="7"/>)"
                  R"(</testcase>)"
                  R"(<testcase classname="integration" name="fails_elsewhere" time="0.001">)"
                  R"(<failure type="assert"/></testcase>)" +
                  suite_tail);
    EXPECT_EQ(test_support::junit_schema_errors(copy), "");

    // The same results without the extra detail: times are 0, and there is no file, line or
    // assertion message. The note's text stays, since it is part of the outcome.
    const std::string format = document_of(results);
    EXPECT_EQ(format, declaration + suite_head(3, 4, 0) +
                          R"(<testcase classname="integration" name="passes" time="0"/>)"
                          R"(<testcase classname="integration" name="fails_a_check" time="0">)"
                          R"(<failure type="assert"/><system-out><![CDATA[report]]>&#xA;)"
                          R"(<![CDATA[]]></system-out></testcase>)"
                          R"(<testcase classname="integration" name="fails_with_note" time="0">)"
                          R"(<failure message="text &lt;x&gt;" type="assert"/></testcase>)"
                          R"(<testcase classname="integration" name="fails_elsewhere" time="0">)"
                          R"(<failure type="assert"/></testcase>)" +
                          suite_tail);
}

// The schema the documents are checked with holds them to the runner's shape.
TEST(JunitSchema, RefusesDocumentsOfAnotherShape) {
    const std::string head =
        declaration + R"(<testsuites><testsuite name="test" package="test" id="0" errors="0")"
                      R"( failures="0" tests="1" skipped="0" >)";
    const std::string tail = "<system-out/><system-err/></testsuite></testsuites>";
    const std::string passed = R"(<testcase classname="integration" name="a" time="0.5"/>)";
    // Proves that the pieces form a valid document before they are altered. Without this, a
    // mistake in head or tail would make the refusals below succeed for the wrong reason.
    ASSERT_EQ(test_support::junit_schema_errors(head + passed + tail), "");
    // Most entries change one thing in the valid document: a missing name, time, classname or
    // package, a time with an exponent, an unknown or missing failure type, text inside a failure,
    // an unexpected child element, closing elements left out or swapped, or a negative count. The
    // last two have no suite inside the root and the wrong root element.
    const std::string refused[] = {
        head + R"(<testcase classname="integration" time="0"/>)" + tail,
        head + R"(<testcase classname="integration" name="a"/>)" + tail,
        head + R"(<testcase classname="integration" name="a" time="1e3"/>)" + tail,
        head + R"(<testcase name="a" time="0"/>)" + tail,
        head + R"(<testcase classname="c" name="a" time="0"><failure type="odd"/></testcase>)" +
            tail,
        head + R"(<testcase classname="c" name="a" time="0"><failure/></testcase>)" + tail,
        head + R"(<testcase classname="c" name="a" time="0"><failure type="assert">x</failure>)" +
            "</testcase>" + tail,
        head + R"(<testcase classname="c" name="a" time="0"><skipped/></testcase>)" + tail,
        head + passed + "</testsuite></testsuites>",
        head + passed + "<system-err/><system-out/></testsuite></testsuites>",
        declaration +
            R"(<testsuites><testsuite name="test" package="test" id="0" errors="0")"
            R"( failures="-1" tests="1" skipped="0" >)" +
            passed + tail,
        declaration +
            R"(<testsuites><testsuite name="test" id="0" errors="0")"
            R"( failures="0" tests="1" skipped="0" >)" +
            passed + tail,
        declaration + "<testsuites/>",
        declaration + "<testsuite/>",
    };
    for (const std::string& document : refused) {
        // Only checks that something was reported, not which error. The document is printed on
        // failure, as the entries have no labels.
        EXPECT_NE(test_support::junit_schema_errors(document), "") << document;
    }
}

TEST_F(JunitDocument, ListingReadsAsThePrettyListing) {
    const auto first = named("alpha");
    const auto second = named("beta");
    options.format = verdict::Format::Junit;
    // With true as the second argument, the JUnit format lists tests as plain text. No XML
    // declaration is written, and the text has the same layout as the pretty listing, including
    // the blank line before the counts.
    const auto listing = verdict::make_format(recording.context(options), true);
    listing->list_start();
    listing->list_test(first, verdict::ListedKind::Test);
    listing->list_test(second, verdict::ListedKind::Benchmark);
    listing->list_end({1, 1, 0});
    EXPECT_EQ(recording.text(), "alpha: test\nbeta: benchmark\n\n1 test, 1 benchmark\n");
}

}  // namespace
