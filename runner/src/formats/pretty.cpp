/*
 * Writes a run as one line per test, followed by output sections and a summary. On one thread the
 * name goes out from test_start and test_result adds only the rest of the line; on several threads
 * test_result writes both together, so that lines of concurrent tests do not mix. Each result is
 * also passed to keep, and run_end prints its sections from the lists the base class offers.
 */
#include "formats/pretty.hpp"

#include "events/time_limit.hpp"
#include "formats/result_words.hpp"
#include "text/numbers.hpp"
#include "text/words.hpp"

namespace verdict {

void PrettyFormatter::test_start(const TestDescriptor& test) {
    // With one thread the name shows while the test runs, so a hang names
    // itself; held back a moment, it goes out with the result of a short
    // test. Output that is not captured must find it written already.
    if (!context().single_thread) return;
    const std::string name = name_part(test);
    // With nocapture the short circuit skips hold and the name is written at once; otherwise it is
    // written here only when hold declines it.
    if (context().options->nocapture || !out().hold(name)) out().write(name);
}

void PrettyFormatter::test_result(const TestResult& result) {
    std::string line;
    // On one thread test_start has already put the name out, so adding it here would show it
    // twice.
    if (!context().single_thread) line = name_part(*result.test);
    append_result_word(line, result);
    append_time_note(line, result);
    line += '\n';
    out().write(line);
    keep(result);
}

void PrettyFormatter::append_result_word(std::string& line, const TestResult& result) const {
    const TestDescriptor& test = *result.test;
    switch (result.outcome.kind) {
        case OutcomeKind::Passed:
            colours().append(line, "ok", Colour::Green);
            break;
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithNote:
            colours().append(line, "FAILED", Colour::Red);
            break;
        case OutcomeKind::Ignored:
            if (const auto reason = ignore_reason(result.outcome, test)) {
                colours().append(line, "ignored, " + std::string(*reason), Colour::Yellow);
            } else {
                colours().append(line, "ignored", Colour::Yellow);
            }
            break;
        case OutcomeKind::TimeFailed:
            colours().append(line, "FAILED (time limit exceeded)", Colour::Red);
            break;
        case OutcomeKind::Bench:
            colours().append(line, "bench", Colour::Cyan);
            line += ": ";
            line += bench_text(result.outcome.bench);
            break;
    }
}

void PrettyFormatter::append_time_note(std::string& line, const TestResult& result) const {
    const std::optional<TimeOptions>& time = options().time_options;
    // The note needs both the time options and a measured time; without either the line stays as
    // it is.
    if (!time || !result.exec_time) return;
    std::string note = " <";
    append_fixed(note, std::chrono::duration<double>(*result.exec_time).count(), 3);
    note += "s>";
    const TimeLimit limit = time_limit_for(result.test->test_kind, *time);
    // The critical limit is tested first, since a time past it would normally reach the warn limit
    // too and show yellow. With limits of 1 s and 2 s, 2.5 s is red, 1.5 s yellow and 0.5 s plain.
    if (reached(*result.exec_time, limit.critical)) {
        colours().append(line, note, Colour::Red);
    } else if (reached(*result.exec_time, limit.warn)) {
        colours().append(line, note, Colour::Yellow);
    } else {
        line += note;
    }
}

void PrettyFormatter::run_end(const RunSummary& summary) {
    if (options().show_output) write_section("successes", successes());
    if (summary.failed != 0) {
        // A heading appears only when its own list has entries, so failures of one sort print one
        // section.
        if (!failures().empty()) write_section("failures", failures());
        if (!time_failures().empty()) {
            write_section("failures (time limit exceeded)", time_failures());
        }
    }
    write_summary(summary);
}

void PrettyFormatter::list_end(const ListingCounts& counts) {
    std::string text;
    if (counts.tests + counts.benchmarks > 0) text += '\n';
    text += counted(counts.tests, "test") + ", " + counted(counts.benchmarks, "benchmark") + "\n";
    out().write(text);
}

}  // namespace verdict
