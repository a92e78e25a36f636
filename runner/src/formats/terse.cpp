/*
 * Prints a run as rows of single characters, with full lines for failures and benchmarks, then the
 * sections and the summary. run_start stores the total, and test_result advances reported_ and
 * column_, which decide when a row is closed with its progress count.
 */
#include "formats/terse.hpp"

#include "formats/result_words.hpp"

namespace verdict {

void TerseFormatter::run_start(const RunStart& start) {
    total_ = start.test_count;
    ConsoleFormatter::run_start(start);
}

void TerseFormatter::test_start(const TestDescriptor& test) {
    // On one thread a benchmark's name goes out before it runs and test_result adds only the
    // measurement; on several threads test_result writes both.
    if (context().single_thread && is_benchmark(test.body) && options().run_benchmarks) {
        out().write(name_part(test));
    }
}

void TerseFormatter::append_progress(std::string& text) const {
    text += ' ' + std::to_string(reported_) + '/' + std::to_string(total_) + '\n';
}

void TerseFormatter::test_result(const TestResult& result) {
    std::string text;
    switch (result.outcome.kind) {
        case OutcomeKind::Passed:
        case OutcomeKind::Ignored: {
            const bool passed = result.outcome.kind == OutcomeKind::Passed;
            colours().append(text, passed ? "." : "i", passed ? Colour::Green : Colour::Yellow);
            ++reported_;
            // The result that fills the row closes it: the 87th of 200 adds " 87/200" and a line
            // break, and the next row starts empty.
            if (++column_ == line_width) {
                append_progress(text);
                column_ = 0;
            }
            break;
        }
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithNote:
        case OutcomeKind::TimeFailed:
            // An open row is closed before the failure is counted, so its figure covers only
            // results already shown. After three passes out of 10, a failure first ends the row
            // with " 3/10".
            if (column_ != 0) append_progress(text);
            ++reported_;
            text += result.test->name;
            text += " --- ";
            colours().append(text, "FAILED", Colour::Red);
            text += '\n';
            column_ = 0;
            break;
        case OutcomeKind::Bench:
            if (!context().single_thread) text += name_part(*result.test);
            colours().append(text, "bench", Colour::Cyan);
            text += ": ";
            text += bench_text(result.outcome.bench);
            text += '\n';
            break;
    }
    out().write(text);
    // Only the address is kept for run_end, so the descriptor must live until then.
    if (result.outcome.kind == OutcomeKind::Ignored) last_ignored_ = result.test;
    keep(result);
}

void TerseFormatter::run_end(const RunSummary& summary) {
    if (options().show_output) write_section("successes", successes());
    if (summary.failed != 0) write_section("failures", failures());
    write_summary(summary);
    // A run of one ignored test says why it was ignored.
    if (summary.total == 1 && summary.ignored == 1 && last_ignored_ != nullptr) {
        const TestDescriptor& test = *last_ignored_;
        if (test.ignore_message) {
            std::string line = "test: ";
            line += test.name;
            line += ", ignore_message: ";
            line += *test.ignore_message;
            line += "\n\n";
            out().write(line);
        }
    }
}

}  // namespace verdict
