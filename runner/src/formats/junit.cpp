#include "formats/junit.hpp"

#include <string_view>

#include "fatal.hpp"
#include "formats/result_words.hpp"
#include "text/numbers.hpp"
#include "text/utf8.hpp"
#include "text/words.hpp"
#include "text/xml.hpp"

namespace verdict {
namespace {

// The class of a unit test that sits at the top level, outside any namespace.
constexpr std::string_view top_level_class = "tests";

struct CaseName {
    std::string_view class_name;
    std::string_view name;
};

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

// "<testcase classname=.. name=.. time=..", left open for what follows.
std::string case_head(const TestDescriptor& test, OutcomeKind kind, std::chrono::nanoseconds time) {
    const CaseName names = case_name_of(test);
    std::string head = "<testcase classname=\"";
    if (kind == OutcomeKind::Bench) head += "benchmark::";
    append_xml_attribute(head, names.class_name);
    head += "\" name=\"";
    append_xml_attribute(head, names.name);
    head += "\" time=\"";
    append_seconds(head, time);
    head += '"';
    return head;
}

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

}  // namespace

void JunitFormatter::write_piece(std::string_view piece) {
    if (piece.find('\n') != std::string_view::npos) {
        throw FatalError{
            "a piece of the JUnit report holds a line break, which would split the "
            "document's single line"};
    }
    pending_ += piece;
    if (pending_.size() >= flush_size) flush();
}

void JunitFormatter::flush() {
    context_.console->write(pending_);
    pending_.clear();
}

void JunitFormatter::run_start(std::size_t, std::optional<std::uint64_t>) {
    write_piece(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    flush();
}

void JunitFormatter::test_result(TestResult& result, const RunState&) {
    const OutcomeKind kind = result.outcome.kind;
    if (kind == OutcomeKind::Ignored) return;
    Case test_case{
        result.test, kind, {}, result.exec_time.value_or(std::chrono::nanoseconds{0}), {}};
    if (kind == OutcomeKind::Bench) {
        test_case.time = std::chrono::nanoseconds(result.outcome.bench.total_ns);
    }
    if (kind == OutcomeKind::FailedWithNote) test_case.note = result.outcome.note;
    if (!result.output.empty() && shows_output(kind, context_.options->show_output)) {
        test_case.system_out = std::move(result.output);
    }
    cases_.push_back(std::move(test_case));
}

void JunitFormatter::run_end(const RunState& state) {
    // Failed checks that no test owns count as one more failed case.
    const std::size_t stray = state.stray_failures != 0 ? 1 : 0;
    std::string header = R"(<testsuites><testsuite name="test" package="test" id="0" errors="0")";
    header += " failures=\"" + std::to_string(state.failed + stray) + "\" tests=\"" +
              std::to_string(state.total + stray) + "\" skipped=\"" +
              std::to_string(state.ignored) + "\" >";
    write_piece(header);
    for (Case& test_case : cases_) write_case(test_case);
    if (stray != 0) write_stray_case(state.stray_failures);
    write_piece("<system-out/><system-err/></testsuite></testsuites>");
    pending_ += '\n';
    flush();
}

void JunitFormatter::write_stray_case(std::size_t failures) {
    std::string text = R"(<testcase classname="verdict" name="threads of no test" time="0">)";
    text += R"(<failure message=")";
    text += stray_failures_text(failures);
    text += R"(; their reports went to standard error" type="assert"/></testcase>)";
    write_piece(text);
}

void JunitFormatter::write_character_data(OutputBuffer& output) {
    LossyDecoder decoder;
    CdataWriter writer;
    std::string text;
    std::string piece;
    output.drain([&](std::string_view chunk) {
        text.clear();
        decoder.feed(chunk, text);
        piece.clear();
        writer.feed(text, piece);
        write_piece(piece);
    });
    text.clear();
    decoder.finish(text);
    piece.clear();
    writer.feed(text, piece);
    writer.finish(piece);
    write_piece(piece);
}

void JunitFormatter::write_case(Case& test_case) {
    std::string head = case_head(*test_case.test, test_case.kind, test_case.time);
    std::string_view tail;
    switch (test_case.kind) {
        case OutcomeKind::Passed:
            if (test_case.system_out.empty()) {
                head += "/>";
                break;
            }
            head += "><system-out>";
            tail = "</system-out></testcase>";
            break;
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithNote:
            if (test_case.kind == OutcomeKind::Failed) {
                head += R"(><failure type="assert"/>)";
            } else {
                head += R"(><failure message=")";
                append_xml_attribute(head, test_case.note);
                head += R"(" type="assert"/>)";
            }
            if (test_case.system_out.empty()) {
                head += "</testcase>";
                break;
            }
            head += "<system-out>";
            tail = "</system-out></testcase>";
            break;
        case OutcomeKind::TimeFailed:
            head += R"(><failure type="timeout"/></testcase>)";
            break;
        case OutcomeKind::Bench:
            head += " />";
            break;
        case OutcomeKind::Ignored:
            return;
    }
    write_piece(head);
    if (tail.empty()) return;
    write_character_data(test_case.system_out);
    write_piece(tail);
}

}  // namespace verdict
