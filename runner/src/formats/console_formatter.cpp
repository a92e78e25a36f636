/*
 * Renders what the console formats have in common and keeps the results that their closing
 * sections need. As results arrive, keep sorts them by outcome into three lists; write_section
 * later walks such a list twice, first for the captured outputs and then for the sorted names, and
 * write_summary prints the counts. A section shows only what was kept before it is written. Each
 * method builds its text in a string and hands it to the sink in large pieces, not word by word.
 */
#include "formats/console_formatter.hpp"

#include <algorithm>

#include "text/numbers.hpp"
#include "text/utf8.hpp"
#include "text/words.hpp"

namespace verdict {
namespace {

// The order of the tests decides which mode shows: an ignored test has none, whatever else is set,
// and an expected failure comes before both compile modes. An empty view means that name_part
// leaves out the " - " as well.
std::string_view mode_of(const TestDescriptor& test) {
    if (test.ignore) return {};
    if (test.expected_failure.expected()) return "should panic";
    if (test.compile_failure_expected) return "compile fail";
    if (test.compile_only) return "compile";
    return {};
}

}  // namespace

void ConsoleFormatter::run_start(const RunStart& start) {
    std::string line = "\nrunning " + counted(start.test_count, "test");
    if (start.shuffle_seed) line += " (shuffle seed: " + std::to_string(*start.shuffle_seed) + ")";
    line += '\n';
    out().write(line);
}

void ConsoleFormatter::timeout(const TestDescriptor& test) {
    std::string line = "test ";
    line += test.name;
    line += " has been running for over ";
    line += std::to_string(slow_test_warning_delay.count());
    line += " seconds\n";
    out().write(line);
}

void ConsoleFormatter::list_test(const TestDescriptor& test, ListedKind kind) {
    std::string line(test.name);
    line += kind == ListedKind::Test ? ": test\n" : ": benchmark\n";
    // On a line of its own, which no test's line can be mistaken for.
    if (options().list_tags && !test.tags.empty()) {
        line += "    tags: ";
        line += test.tags;
        line += '\n';
    }
    out().write(line);
}

void ConsoleFormatter::keep(const TestResult& result) {
    switch (result.outcome.kind) {
        case OutcomeKind::Passed:
            // Without show_output a passing test is not kept at all, so neither its output nor its
            // name can appear in a section.
            if (options().show_output) successes_.push_back({result.test, result.output});
            break;
        case OutcomeKind::Failed:
            failures_.push_back({result.test, result.output});
            break;
        case OutcomeKind::FailedWithNote: {
            // The copy shares the result's chunks; the note goes into one of its own.
            KeptTest kept{result.test, result.output};
            kept.output.append("note: " + result.outcome.note);
            failures_.push_back(std::move(kept));
            break;
        }
        case OutcomeKind::TimeFailed:
            time_failures_.push_back({result.test, result.output});
            break;
        case OutcomeKind::Ignored:
        case OutcomeKind::Bench:
            break;
    }
}

std::string ConsoleFormatter::name_part(const TestDescriptor& test) const {
    constexpr std::string_view head = "test ";
    constexpr std::string_view mode_head = " - ";
    constexpr std::string_view tail = " ... ";
    // Room for the result word that may follow on the line, in colour.
    constexpr std::size_t room_after = 16;
    std::size_t padding = 0;
    // Pads only names shorter than the widest benchmark: with a width of 12, a name of 9
    // characters gets 3 spaces. The size check also keeps the unsigned subtraction below from
    // wrapping round.
    if (is_benchmark(test.body) && options().run_benchmarks &&
        test.name.size() < context_.bench_name_width) {
        padding = context_.bench_name_width - test.name.size();
    }
    const std::string_view mode = mode_of(test);
    std::string part;
    // Most names are past the string's own room: one allocation, not two.
    part.reserve(head.size() + test.name.size() + padding + mode_head.size() + mode.size() +
                 tail.size() + room_after);
    part += head;
    part += test.name;
    part.append(padding, ' ');
    if (!mode.empty()) {
        part += mode_head;
        part += mode;
    }
    part += tail;
    return part;
}

void ConsoleFormatter::write_section(std::string_view label,
                                     const std::vector<KeptTest>& list) const {
    // The outputs may be large: they go out in pieces of about this size
    // rather than being joined into one copy of them all.
    constexpr std::size_t piece_size = std::size_t{1} << 20;
    std::string text = "\n";
    text += label;
    text += ":\n";
    bool any_output = false;
    for (const KeptTest& entry : list) {
        if (entry.output.empty()) continue;
        // One empty line parts the label from the first output; when no test has output, the
        // section goes straight on to the names.
        if (!any_output) text += '\n';
        any_output = true;
        text += "---- ";
        text += entry.test->name;
        text += " stdout ----\n";
        // Each test has its own decoder, which carries a UTF-8 sequence cut between two chunks; a
        // sequence left unfinished by one test cannot run into the next test's text.
        LossyDecoder decoder;
        entry.output.for_each_chunk([&](std::string_view chunk) {
            decoder.feed(chunk, text);
            // Checked after a chunk is added, so a piece can pass the limit by the last chunk's
            // decoded text. What remains goes out with the names at the end.
            if (text.size() >= piece_size) {
                out().write(text);
                text.clear();
            }
        });
        decoder.finish(text);
        text += '\n';
    }
    text += '\n';
    text += label;
    text += ":\n";
    // Views of the names are sorted, not the list itself, so the outputs above stay in the order
    // in which the results were kept.
    std::vector<std::string_view> names;
    names.reserve(list.size());
    for (const KeptTest& entry : list) names.push_back(entry.test->name);
    std::sort(names.begin(), names.end());
    for (std::string_view name : names) {
        text += "    ";
        text += name;
        text += '\n';
    }
    out().write(text);
}

void ConsoleFormatter::write_summary(const RunSummary& summary) const {
    std::string line = "\ntest result: ";
    if (summary.failed == 0) {
        colours().append(line, "ok", Colour::Green);
    } else {
        colours().append(line, "FAILED", Colour::Red);
    }
    line += ". " + std::to_string(summary.passed) + " passed; " + std::to_string(summary.failed) +
            " failed; " + std::to_string(summary.ignored) + " ignored; " +
            std::to_string(summary.measured) + " measured; " +
            std::to_string(summary.filtered_out) + " filtered out; finished in ";
    append_fixed(line, std::chrono::duration<double>(summary.run_time).count(), 2);
    line += "s\n\n";
    out().write(line);
}

}  // namespace verdict
