// The runner under load: ten thousand tests on 64 threads, megabytes of
// captured output (some of it ill-formed UTF-8), tests that throw anything,
// and readers that leave in the middle of a report far larger than a pipe.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "load_plan.hpp"
#include "process.hpp"
#include "text/utf8.hpp"

namespace {

using ChildRun = test_support::ProcessResult;
using load::Kind;
using load::Result;

const std::string suite = LOAD_SUITE_PATH;
// The same text is expected when a test run loses its reader, not just when a listing does.
const std::string io_error_prefix = "error: io error when listing tests: ";

// The lines are views into the text, which must outlive them. Empty lines in the middle are kept,
// but a final line break adds no empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

const Kind* kind_of(std::string_view name) {
    // Cutting at the last underscore keeps those inside a prefix: "throws_int_00042" gives
    // "throws_int". The whole prefix must then match, so "loud_pass" is not taken for "pass". A
    // name without an underscore or with an unknown prefix gives null.
    const auto cut = name.rfind('_');
    if (cut == std::string_view::npos) return nullptr;
    for (const Kind& kind : load::kinds) {
        if (kind.prefix == name.substr(0, cut)) return &kind;
    }
    return nullptr;
}

std::string_view word_of(Result result) {
    switch (result) {
        case Result::Ok:
            return "ok";
        case Result::Failed:
            return "FAILED";
        case Result::Ignored:
            return "ignored";
    }
    return {};
}

// The results of three child processes, kept together so that the tests can compare them without
// running the suite again.
struct Runs {
    ChildRun listing;
    ChildRun full;
    ChildRun quiet;  // the loud tests left out
    std::chrono::duration<double> full_wall{};
};

const Runs& runs() {
    // The static local is filled on the first call, whichever test makes it, and later calls
    // return the same object. Views into its reports therefore stay valid for the rest of the
    // process.
    static const Runs once = [] {
        Runs made;
        made.listing = test_support::run_process({suite, "--list"});
        const auto start = std::chrono::steady_clock::now();
        made.full = test_support::run_process({suite, "--test-threads", "64"});
        made.full_wall = std::chrono::steady_clock::now() - start;
        // Uses the same thread count as the full run, so that the difference in peak memory comes
        // from the loud tests.
        made.quiet = test_support::run_process(
            {suite, "--test-threads", "64", "--skip", std::string(load::loud_marker)});
        std::cout << "load run: " << made.full.out.size() << " bytes of report in "
                  << made.full_wall.count() << " s; peak memory " << made.full.peak_rss_kib
                  << " KiB, " << made.quiet.peak_rss_kib << " KiB without the loud tests\n";
        return made;
    }();
    return once;
}

std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    for (const std::string_view line : lines_of(runs().listing.out)) {
        // The ending ": test" is six characters long. The blank line and the closing count do not
        // end that way and are passed over.
        if (line.ends_with(": test")) names.emplace_back(line.substr(0, line.size() - 6));
    }
    return names;
}

// The name and result word of each "test {name} ... {word}" line.
std::vector<std::pair<std::string, std::string>> result_lines(std::string_view report) {
    std::vector<std::pair<std::string, std::string>> results;
    for (const std::string_view line : lines_of(report)) {
        const auto dots = line.find(" ... ");
        // The summary also starts with "test " but has no " ... ", so it is not mistaken for a
        // result.
        if (!line.starts_with("test ") || dots == std::string_view::npos) continue;
        std::string_view name = line.substr(5, dots - 5);
        // The mode suffix is 15 characters long and is not part of the listed name; left in place,
        // it would keep should-panic tests from being found by name.
        if (name.ends_with(" - should panic")) name.remove_suffix(15);
        std::string_view word = line.substr(dots + 5);
        // An ignored test may give its reason after a comma: "ignored, too slow for every run"
        // becomes "ignored". Without a comma, find returns npos and the word stays whole.
        word = word.substr(0, word.find(','));
        results.emplace_back(name, word);
    }
    return results;
}

// The names under the last "failures:" heading, as listed.
std::vector<std::string> failure_list(std::string_view report) {
    // The heading appears once above the captured sections and again above the list, so the search
    // starts from the end.
    const auto heading = report.rfind("\nfailures:\n");
    if (heading == std::string_view::npos) return {};
    std::vector<std::string> names;
    // Skips the heading's 11 characters, line breaks included. The list ends at the first line
    // without a four-space indent.
    for (const std::string_view line : lines_of(report.substr(heading + 11))) {
        if (!line.starts_with("    ")) break;
        names.emplace_back(line.substr(4));
    }
    return names;
}

// What the failures section shows for each test that has output, by name:
// the text between "---- {name} stdout ----" and the next such line.
std::map<std::string, std::string_view, std::less<>> sections_of(std::string_view report) {
    const std::string_view heading = "\nfailures:\n";
    const std::string_view open = "\n---- ";
    const std::string_view close = " stdout ----\n";
    std::map<std::string, std::string_view, std::less<>> sections;
    const auto first = report.find(heading);
    const auto last = report.rfind(heading);
    // Equal positions mean that the heading is absent, both being npos, or that it appears just
    // once. Either way there is no region between two headings to read.
    if (first == last) return sections;
    // The sections end with a line break before the list's heading.
    const std::string_view region = report.substr(first, last - first - 1);
    // Each pass moves on to the next opening marker, found while looking for the end of the
    // current section. The last section has no successor and runs to the end of the region. The
    // values are views into the report, which must outlive the map.
    for (auto at = region.find(open); at != std::string_view::npos;) {
        const auto name = at + open.size();
        const auto body = region.find(close, name);
        if (body == std::string_view::npos) break;
        const auto next = region.find(open, body);
        const auto end = next == std::string_view::npos ? region.size() : next;
        sections.emplace(region.substr(name, body - name),
                         region.substr(body + close.size(), end - body - close.size()));
        at = next;
    }
    return sections;
}

TEST(LoadRun, TheListingNamesEveryTestOnce) {
    const ChildRun& listing = runs().listing;
    EXPECT_EQ(listing.status, 0) << listing.err;
    const std::vector<std::string> names = listed_names();
    EXPECT_EQ(names.size(), load::test_count);
    // The set drops duplicates, so a repeated name would make it smaller than the list even if the
    // total were right.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), load::test_count);
    EXPECT_TRUE(listing.out.ends_with("\n\n" + std::to_string(load::test_count) +
                                      " tests, 0 benchmarks\n"));
}

TEST(LoadRun, EveryTestHasOneResultLineWithItsOutcome) {
    const ChildRun& full = runs().full;
    ASSERT_EQ(full.signal, 0);
    EXPECT_EQ(full.status, 101);
    EXPECT_EQ(full.err, "");
    EXPECT_TRUE(full.out.starts_with("\nrunning " + std::to_string(load::test_count) + " tests\n"));

    std::map<std::string, std::vector<std::string>> words;
    // Every word is collected per name, so a test reported twice would hold two words and fail the
    // comparison with a one-word list below.
    for (auto& [name, word] : result_lines(full.out)) words[name].push_back(word);
    // Together with the lookup of each listed name, this count rules out results for names that
    // were never listed.
    EXPECT_EQ(words.size(), load::test_count);
    for (const std::string& name : listed_names()) {
        const Kind* kind = kind_of(name);
        ASSERT_NE(kind, nullptr) << name;
        const auto found = words.find(name);
        ASSERT_NE(found, words.end()) << "no result for " << name;
        EXPECT_EQ(found->second, std::vector<std::string>{std::string(word_of(kind->result))})
            << name;
    }
}

TEST(LoadRun, TheSummaryCountsAddUp) {
    // From the plan this reads 8792 passed, 808 failed and 400 ignored. The text stops before the
    // duration, which changes from run to run; only the "s" after it is checked.
    const std::string expected = "\ntest result: FAILED. " +
                                 std::to_string(load::count_of(Result::Ok)) + " passed; " +
                                 std::to_string(load::count_of(Result::Failed)) + " failed; " +
                                 std::to_string(load::count_of(Result::Ignored)) +
                                 " ignored; 0 measured; 0 filtered out; finished in ";
    const std::string& report = runs().full.out;
    const auto at = report.rfind(expected);
    ASSERT_NE(at, std::string::npos)
        << report.substr(report.size() - std::min<std::size_t>(report.size(), 300));
    EXPECT_TRUE(report.ends_with("s\n\n"));
}

TEST(LoadRun, TheFailuresListNamesEachFailedTestOnceInOrder) {
    std::vector<std::string> failed;
    for (const std::string& name : listed_names()) {
        if (kind_of(name)->result == Result::Failed) failed.push_back(name);
    }
    // The report is expected to list failures by name, while the listing follows whatever order
    // the suite prints, so the expected names are sorted first.
    std::sort(failed.begin(), failed.end());
    EXPECT_EQ(failed.size(), load::count_of(Result::Failed));
    EXPECT_EQ(failure_list(runs().full.out), failed);
}

TEST(LoadRun, EveryFailureShowsItsReport) {
    const auto sections = sections_of(runs().full.out);
    for (const std::string& name : listed_names()) {
        const Kind& kind = *kind_of(name);
        const auto found = sections.find(name);
        // Tests that passed must have no section even if they printed megabytes, since this run
        // does not ask for the output of successes.
        if (kind.result != Result::Failed) {
            EXPECT_TRUE(found == sections.end())
                << name << " passed or was ignored, yet has a section";
            continue;
        }
        ASSERT_TRUE(found != sections.end()) << "no section for " << name;
        const std::string_view section = found->second;
        EXPECT_NE(section.find(kind.text), std::string_view::npos) << name << ":\n" << section;
        // A test that did not panic has only the note to show, so no thread line is required of
        // it.
        if (kind.reports) {
            // The thread carries the test's name, whichever thread ran it.
            const std::string thread = "thread '" + name + "' (";
            EXPECT_NE(section.find(thread), std::string_view::npos) << section;
            EXPECT_NE(section.find(") panicked at tests/load/load_suite.cpp:"),
                      std::string_view::npos)
                << section;
        }
    }
}

TEST(LoadRun, LoudOutputIsShownWholeWithIllFormedBytesReplaced) {
    const std::string& report = runs().full.out;
    EXPECT_TRUE(verdict::utf8::is_valid(report));
    std::string shown;
    shown.reserve(load::loud_pattern_shown.size() * load::loud_repeats);
    // The shown pattern is 35 bytes against 32 printed: the lone bad byte grows from one byte to
    // three, and the cut character from two to three.
    for (std::size_t i = 0; i < load::loud_repeats; ++i) shown += load::loud_pattern_shown;
    const auto sections = sections_of(report);
    std::size_t loud_failures = 0;
    for (const std::string& name : listed_names()) {
        if (!name.starts_with("loud_fail_")) continue;
        ++loud_failures;
        const auto found = sections.find(name);
        ASSERT_TRUE(found != sections.end()) << name;
        const std::string_view section = found->second;
        EXPECT_TRUE(section.starts_with(shown)) << name;
        // The panic report must follow directly, which shows that no extra output slipped in after
        // the last repeat.
        EXPECT_TRUE(section.substr(shown.size()).starts_with("\nthread '" + name + "' ("))
            << section.substr(shown.size(), 200);
    }
    // Keeps the test from passing without having compared anything, should no listed name match
    // the prefix.
    EXPECT_GT(loud_failures, 0u);
}

// Captured output is held once, not copied over and over: what the loud
// tests add to the peak stays within twice what they print, though all of
// it may be held at once (64 threads) and the failures' part is shown at the end.
TEST(LoadRun, PeakMemoryStaysWithinTwiceTheCapturedBytes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory would swamp the measure";
#endif
    std::size_t captured = 0;
    for (const Kind& kind : load::kinds) {
        // This is the marker given to --skip, so the bytes counted belong to the tests the quiet
        // run left out.
        if (kind.prefix.find(load::loud_marker) != std::string_view::npos) {
            captured += kind.count * load::loud_bytes;
        }
    }
    const long added_kib = runs().full.peak_rss_kib - runs().quiet.peak_rss_kib;
    std::cout << "captured " << captured / 1024 << " KiB; peak grew by " << added_kib << " KiB\n";
    // The 32 loud tests print 49,152,000 bytes, or 48,000 KiB, so the peak may grow by at most
    // 96,000 KiB.
    EXPECT_LE(added_kib, static_cast<long>(2 * captured / 1024));
}

struct CutCase {
    std::string what;
    std::vector<std::string> args;
    // In bytes; it must be less than the child would write, or the reader would see the whole
    // report and nothing would break.
    std::size_t read_before_leaving;
};

TEST(LoadFaults, AReaderThatLeavesMidReportEndsTheRunWithAnIoError) {
    // Each limit falls inside its part of the output. A listing line takes at least 17 bytes, so
    // the listing exceeds 170,000 bytes, and result lines take at least 23, or 230,000 in total.
    // The eight loud failures alone show over 13 million bytes, so 4 MiB ends among the sections.
    const std::vector<CutCase> cases{
        {"listing", {"--list"}, 64 * 1024},
        {"results while tests run", {"--test-threads", "64"}, 100 * 1024},
        {"failures section", {"--test-threads", "64"}, 4 * 1024 * 1024},
    };
    for (const CutCase& c : cases) {
        std::vector<std::string> argv = c.args;
        argv.insert(argv.begin(), suite);
        test_support::ProcessOptions options;
        options.out_limit = c.read_before_leaving;
        const ChildRun cut = test_support::run_process(argv, options);
        // The child must notice the failed write and exit by itself; being killed by SIGPIPE would
        // show up here as a signal.
        EXPECT_EQ(cut.signal, 0) << c.what;
        EXPECT_EQ(cut.status, 101) << c.what;
        EXPECT_EQ(cut.err, io_error_prefix + "Broken pipe (os error 32)\n") << c.what;
        EXPECT_EQ(cut.out.size(), c.read_before_leaving) << c.what;
    }
}

}  // namespace
