/*
 * Collects a run's results and writes them as one JUnit XML document. At the start only the XML
 * declaration goes out; test_result then stores a case for each result that is not ignored, and
 * run_end writes them all inside a single suite. The cases have to wait because the suite's
 * opening tag carries totals that are known only at the end. Writing a case drains its stored
 * output, so the cases can be written only once.
 */
#include "formats/junit.hpp"

#include <string_view>

#include "formats/result_words.hpp"
#include "text/numbers.hpp"
#include "text/utf8.hpp"
#include "text/words.hpp"
#include "text/xml.hpp"

namespace verdict {
namespace {

// The class of a unit test that sits at the top level, outside any namespace.
constexpr std::string_view top_level_class = "tests";

// Both views point into the test's own name or at a literal, so they are valid only as long as the
// name is.
struct CaseName {
    std::string_view class_name;
    std::string_view name;
};

// Splits at the last "::", so "a::b::c" becomes class "a::b" and name "c", while a plain "c" falls
// into the top-level class.
CaseName unit_case_name(std::string_view name) {
    const std::size_t last = name.rfind("::");
    if (last == std::string_view::npos) return {top_level_class, name};
    return {name.substr(0, last), name.substr(last + 2)};
}

// "{class} - {name}"; a name not of exactly two such parts is written as a
// test of unknown kind rather than guessed at.
CaseName example_case_name(std::string_view name) {
    constexpr std::string_view separator = " - ";
    const std::size_t at = name.find(separator);
    // No separator or a second one means the name does not fit: "a - b" is split into "a" and "b",
    // but "a - b - c" stays whole under "unknown".
    if (at == std::string_view::npos ||
        name.find(separator, at + separator.size()) != std::string_view::npos) {
        return {"unknown", name};
    }
    return {trim(name.substr(0, at)), trim(name.substr(at + separator.size()))};
}

CaseName case_name_of(const TestDescriptor& test) {
    switch (test.test_kind) {
        case TestKind::Integration:
            return {"integration", test.name};
        case TestKind::Unit:
            return unit_case_name(test.name);
        case TestKind::Example:
            return example_case_name(test.name);
        case TestKind::Unknown:
            break;
    }
    return {"unknown", test.name};
}

// Decides whether a case stores its output at all. A test that failed on time shows none, which
// agrees with write_case: it writes only the failure element for such a test.
bool shows_output(OutcomeKind kind, bool show_successes) {
    switch (kind) {
        case OutcomeKind::Passed:
            return show_successes;
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithNote:
            return true;
        case OutcomeKind::Ignored:
        case OutcomeKind::TimeFailed:
        case OutcomeKind::Bench:
            break;
    }
    return false;
}

std::string_view first_line(std::string_view text) {
    // Without a newline, find returns npos and substr then takes the whole text.
    return text.substr(0, text.find('\n'));
}

}  // namespace

void JunitFormatter::run_start(const RunStart&) {
    document_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    document_.flush();
}

void JunitFormatter::test_result(const TestResult& result) {
    const OutcomeKind kind = result.outcome.kind;
    if (kind == OutcomeKind::Ignored) return;
    // The copy shows how long every test took, timed or not.
    const std::optional<std::chrono::nanoseconds> time =
        detail_ == Detail::Copy ? result.duration : result.exec_time;
    // Stores the pointer to the test, not a copy, so the descriptor must live until run_end. A
    // result without a time is written as taking zero.
    Case test_case{result.test, kind, {}, time.value_or(std::chrono::nanoseconds{0}), {}};
    if (detail_ == Detail::Copy && result.outcome.failed()) test_case.failure = result.failure;
    // A benchmark reports its own measured total in place of either time chosen above.
    if (kind == OutcomeKind::Bench) {
        test_case.time = std::chrono::nanoseconds(result.outcome.bench.total_ns);
    }
    if (kind == OutcomeKind::FailedWithNote) test_case.note = result.outcome.note;
    // A copy that shares the result's chunks.
    if (!result.output.empty() && shows_output(kind, show_output_)) {
        test_case.system_out = result.output;
    }
    cases_.push_back(std::move(test_case));
}

void JunitFormatter::run_end(const RunSummary& summary) {
    // Failed checks that no test owns count as one more failed case.
    const std::size_t stray = summary.stray_failures != 0 ? 1 : 0;
    const std::string failures = std::to_string(summary.failed + stray);
    const std::string tests = std::to_string(summary.total + stray);
    const std::string skipped = std::to_string(summary.ignored);
    document_.element("testsuites", {}, [&] {
        document_.element(
            "testsuite",
            {{"name", "test"},
             {"package", "test"},
             {"id", "0"},
             {"errors", "0"},
             {"failures", failures},
             {"tests", tests},
             {"skipped", skipped}},
            [&] {
                for (Case& test_case : cases_) write_case(test_case);
                if (stray != 0) write_stray_case(summary.stray_failures);
                document_.empty_element("system-out", {});
                document_.empty_element("system-err", {});
            },
            " >");
    });
    document_.finish();
}

// Stands for all stray failures together; their number appears only in the message.
void JunitFormatter::write_stray_case(std::size_t failures) {
    const std::string message =
        stray_failures_text(failures) + "; their reports went to standard error";
    document_.element(
        "testcase", {{"classname", "verdict"}, {"name", "threads of no test"}, {"time", "0"}}, [&] {
            document_.empty_element("failure", {{"message", message}, {"type", "assert"}});
        });
}

void JunitFormatter::write_character_data(OutputBuffer& output) {
    // Decoder and writer both live across all chunks, because a character or the "]]>" that ends a
    // CDATA section may be split between two of them.
    LossyDecoder decoder;
    CdataWriter writer;
    std::string text;
    std::string piece;
    output.drain([&](std::string_view chunk) {
        text.clear();
        decoder.feed(chunk, text);
        piece.clear();
        writer.feed(text, piece);
        document_.write(piece);
    });
    text.clear();
    // The order matters: the decoder's last text must still pass through the writer before the
    // writer finishes the section.
    decoder.finish(text);
    piece.clear();
    writer.feed(text, piece);
    writer.finish(piece);
    document_.write(piece);
}

void JunitFormatter::write_failure(const Case& test_case) {
    const bool noted = test_case.kind == OutcomeKind::FailedWithNote;
    // Without a stored failure point, which test_result keeps only for the Copy detail, there is
    // no file or line to give, and a message only if the outcome has a note.
    if (!test_case.failure) {
        if (noted) {
            document_.empty_element("failure", {{"message", test_case.note}, {"type", "assert"}});
        } else {
            document_.empty_element("failure", {{"type", "assert"}});
        }
        return;
    }
    // A viewer shows one line; the whole report is in the case's output.
    const FailurePoint& failure = *test_case.failure;
    // A note takes precedence over the check's own text, although file and line still come from
    // the failure point.
    const std::string_view message =
        noted ? std::string_view(test_case.note) : first_line(failure.text);
    const std::string line = std::to_string(failure.line);
    document_.empty_element(
        "failure",
        {{"message", message}, {"type", "assert"}, {"file", failure.file}, {"line", line}});
}

void JunitFormatter::write_case(Case& test_case) {
    const CaseName names = case_name_of(*test_case.test);
    // Owns the prefixed class name, since class_name is only a view: class "a::b" becomes
    // "benchmark::a::b". It stays empty for other kinds, which is how the attributes below choose
    // between the two.
    std::string bench_class;
    if (test_case.kind == OutcomeKind::Bench) {
        bench_class = "benchmark::";
        bench_class += names.class_name;
    }
    std::string time;
    append_seconds(time, test_case.time);
    // The list's backing array lives as long as this local variable, so the branches and lambdas
    // below can use it until the method returns.
    const std::initializer_list<XmlAttribute> attributes{
        {"classname", bench_class.empty() ? names.class_name : bench_class},
        {"name", names.name},
        {"time", time}};
    const auto system_out = [&] {
        if (test_case.system_out.empty()) return;
        document_.element("system-out", {}, [&] { write_character_data(test_case.system_out); });
    };
    switch (test_case.kind) {
        case OutcomeKind::Passed:
            // Tested here as well as in system_out, so that a passing test without output becomes
            // a single empty element.
            if (test_case.system_out.empty()) {
                document_.empty_element("testcase", attributes);
                return;
            }
            document_.element("testcase", attributes, system_out);
            return;
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithNote:
            document_.element("testcase", attributes, [&] {
                // The failure element comes first, then the output.
                write_failure(test_case);
                system_out();
            });
            return;
        case OutcomeKind::TimeFailed:
            document_.element("testcase", attributes, [&] {
                document_.empty_element("failure", {{"type", "timeout"}});
            });
            return;
        case OutcomeKind::Bench:
            document_.empty_element("testcase", attributes, " />");
            return;
        // Not reached from run_end, because test_result drops ignored tests; they appear only in
        // the suite's "skipped" number.
        case OutcomeKind::Ignored:
            return;
    }
}

}  // namespace verdict
