/*
 * Writes a run or a listing as JSON objects, one to a line. An event method opens an object with
 * its type, appends fields with the add helpers and lets write_line close and send it. A test's
 * result goes another way: its captured output may be large, so its line is built as a vector of
 * pieces that reach the sink in a single write. Nothing is kept from one event to the next, so the
 * closing counts come wholly from the summary passed in.
 */
#include "formats/json.hpp"

#include <span>
#include <string_view>
#include <vector>

#include "formats/result_words.hpp"
#include "text/json.hpp"
#include "text/numbers.hpp"
#include "text/utf8.hpp"

namespace verdict {
namespace {

// Leaves the object open, with "type" as its first field. The helpers below start each field with
// a comma, so they work only on a line begun here. The type is not escaped and must be a plain
// word.
std::string open_object(std::string_view type) {
    std::string line = "{ \"type\": \"";
    line += type;
    line += '"';
    return line;
}

// `, "key": value` with the value as it is: numbers and booleans.
void add_raw(std::string& line, std::string_view key, std::string_view value) {
    line += ", \"";
    line += key;
    line += "\": ";
    line += value;
}

// Escapes the value but not the key, so keys must be plain literals.
void add_text(std::string& line, std::string_view key, std::string_view value) {
    line += ", \"";
    line += key;
    line += "\": \"";
    // Ill-formed UTF-8 in a name or message would make the line invalid JSON.
    if (utf8::is_valid(value)) {
        append_json_escaped(line, value);
    } else {
        append_json_escaped(line, decode_lossy(value));
    }
    line += '"';
}

void add_count(std::string& line, std::string_view key, std::uint64_t value) {
    add_raw(line, key, std::to_string(value));
}

void add_seconds(std::string& line, std::string_view key, std::chrono::nanoseconds value) {
    // The empty value leaves the line at `"key": `, and the number is then appended in place
    // without a string of its own.
    add_raw(line, key, {});
    append_seconds(line, value);
}

// Past this size a line goes on in a new piece, so a big output is never
// copied into an ever larger string.
constexpr std::size_t piece_size = std::size_t{1} << 20;

// The captured bytes as the "stdout" field.
void add_output(std::vector<std::string>& pieces, const OutputBuffer& output) {
    // Continues the last piece and leaves the field's closing quote on whichever piece is last by
    // then. One decoder serves all chunks, so a character whose bytes are split between two chunks
    // still comes out whole.
    pieces.back() += ", \"stdout\": \"";
    LossyDecoder decoder;
    std::string text;
    output.for_each_chunk([&](std::string_view chunk) {
        text.clear();
        decoder.feed(chunk, text);
        // Checked before the append, so the escaped text of one chunk stays within one piece, and
        // a piece may pass the limit by that much.
        if (pieces.back().size() >= piece_size) pieces.emplace_back();
        append_json_escaped(pieces.back(), text);
    });
    text.clear();
    decoder.finish(text);
    append_json_escaped(pieces.back(), text);
    pieces.back() += '"';
}

// Bench is listed only to complete the switch: test_result sends benchmarks to write_bench before
// it asks for a word here.
std::string_view event_of(OutcomeKind kind) {
    switch (kind) {
        case OutcomeKind::Passed:
            return "ok";
        case OutcomeKind::Ignored:
            return "ignored";
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithNote:
        case OutcomeKind::TimeFailed:
        case OutcomeKind::Bench:
            break;
    }
    return "failed";
}

}  // namespace

// Changes the caller's string, so a line can be passed here only once.
void JsonFormatter::write_line(std::string& line) const {
    line += " }\n";
    context_.out.write(line);
}

void JsonFormatter::run_start(const RunStart& start) {
    std::string line = open_object("suite");
    add_text(line, "event", "started");
    add_count(line, "test_count", start.test_count);
    if (start.shuffle_seed) add_count(line, "shuffle_seed", *start.shuffle_seed);
    write_line(line);
}

void JsonFormatter::test_start(const TestDescriptor& test) {
    std::string line = open_object("test");
    add_text(line, "event", "started");
    add_text(line, "name", test.name);
    write_line(line);
}

void JsonFormatter::timeout(const TestDescriptor& test) {
    std::string line = open_object("test");
    add_text(line, "event", "timeout");
    add_text(line, "name", test.name);
    write_line(line);
}

void JsonFormatter::test_result(const TestResult& result) {
    const Outcome& outcome = result.outcome;
    if (outcome.kind == OutcomeKind::Bench) {
        write_bench(result);
        return;
    }
    const TestDescriptor& test = *result.test;
    std::vector<std::string> pieces(1, open_object("test"));
    // Valid only until add_output, which may grow the vector and move its strings. The fields that
    // come before the output go through this reference; later ones need the last piece, fetched
    // again below.
    std::string& head = pieces.front();
    add_text(head, "name", test.name);
    add_text(head, "event", event_of(outcome.kind));
    if (result.exec_time) add_seconds(head, "exec_time", *result.exec_time);
    // The run's own output, never the note the console report appends to it.
    const bool show = outcome.kind != OutcomeKind::Passed || context_.options->show_output;
    if (show && !result.output.empty()) add_output(pieces, result.output);
    // Taken after the output is added, since the object now continues in the last piece. Without
    // output this is still the first one.
    std::string& line = pieces.back();
    if (outcome.kind == OutcomeKind::TimeFailed) add_text(line, "reason", "time limit exceeded");
    if (outcome.kind == OutcomeKind::FailedWithNote) add_text(line, "message", outcome.note);
    if (const auto reason = ignore_reason(outcome, test);
        outcome.kind == OutcomeKind::Ignored && reason) {
        add_text(line, "message", *reason);
    }
    line += " }\n";
    // Hands over all pieces in one call, so that the line is not issued as separate writes between
    // which another could fall.
    context_.out.write(std::span<const std::string>(pieces));
}

void JsonFormatter::write_bench(const TestResult& result) const {
    std::string line = open_object("bench");
    add_text(line, "name", result.test->name);
    add_count(line, "median", result.outcome.bench.median_ns);
    add_count(line, "deviation", result.outcome.bench.deviation_ns);
    write_line(line);
}

void JsonFormatter::run_end(const RunSummary& summary) {
    std::string line = open_object("suite");
    // Stray failures alone are enough: with no failed test and 2 stray failures, the event is
    // "failed" while the "failed" count stays 0.
    const bool failed = summary.failed != 0 || summary.stray_failures != 0;
    add_text(line, "event", failed ? "failed" : "ok");
    add_count(line, "passed", summary.passed);
    add_count(line, "failed", summary.failed);
    add_count(line, "ignored", summary.ignored);
    add_count(line, "measured", summary.measured);
    add_count(line, "filtered_out", summary.filtered_out);
    add_seconds(line, "exec_time", summary.run_time);
    // Failed checks that no test owns fail the run without failing a test.
    if (summary.stray_failures != 0) add_count(line, "stray_failures", summary.stray_failures);
    write_line(line);
}

void JsonFormatter::list_start() {
    std::string line = open_object("suite");
    add_text(line, "event", "discovery");
    write_line(line);
}

void JsonFormatter::list_test(const TestDescriptor& test, ListedKind kind) {
    std::string line = open_object(kind == ListedKind::Test ? "test" : "benchmark");
    add_text(line, "event", "discovered");
    add_text(line, "name", test.name);
    add_raw(line, "ignore", test.ignore ? "true" : "false");
    // A test without a message gets an empty string, so the key is present for every test and a
    // reader need not check for it.
    add_text(line, "ignore_message", test.ignore_message.value_or(""));
    add_text(line, "source_path", test.source_path);
    add_count(line, "start_line", test.start_line);
    add_count(line, "start_col", test.start_col);
    add_count(line, "end_line", test.end_line);
    add_count(line, "end_col", test.end_col);
    write_line(line);
}

void JsonFormatter::list_end(const ListingCounts& counts) {
    std::string line = open_object("suite");
    add_text(line, "event", "completed");
    add_count(line, "tests", counts.tests);
    add_count(line, "benchmarks", counts.benchmarks);
    // The ignored count is reported beside the total and not added to it: 5 tests and 2 benchmarks
    // give 7, however many are ignored.
    add_count(line, "total", counts.tests + counts.benchmarks);
    add_count(line, "ignored", counts.ignored);
    write_line(line);
}

}  // namespace verdict
