#include "formats/pretty.hpp"

#include "events/time_limit.hpp"
#include "formats/result_words.hpp"
#include "text/numbers.hpp"
#include "text/words.hpp"

namespace verdict {

void PrettyFormatter::test_start(const TestDescriptor& test) {
    // With one thread the name shows while the test runs, so a hang names itself.
    if (context().single_thread) console().write(name_part(test));
}

void PrettyFormatter::test_result(TestResult& result, const RunState&) {
    std::string line;
    if (!context().single_thread) line = name_part(*result.test);
    append_result_word(line, result);
    append_time_note(line, result);
    line += '\n';
    console().write(line);
}

void PrettyFormatter::append_result_word(std::string& line, const TestResult& result) const {
    const TestDescriptor& test = *result.test;
    switch (result.outcome.kind) {
        case OutcomeKind::Passed:
            console().append_coloured(line, "ok", Colour::Green);
            break;
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithNote:
            console().append_coloured(line, "FAILED", Colour::Red);
            break;
        case OutcomeKind::Ignored:
            if (const auto reason = ignore_reason(result.outcome, test)) {
                console().append_coloured(line, "ignored, " + std::string(*reason), Colour::Yellow);
            } else {
                console().append_coloured(line, "ignored", Colour::Yellow);
            }
            break;
        case OutcomeKind::TimeFailed:
            console().append_coloured(line, "FAILED (time limit exceeded)", Colour::Red);
            break;
        case OutcomeKind::Bench:
            console().append_coloured(line, "bench", Colour::Cyan);
            line += ": ";
            line += bench_text(result.outcome.bench);
            break;
    }
}

void PrettyFormatter::append_time_note(std::string& line, const TestResult& result) const {
    const std::optional<TimeOptions>& time = options().time_options;
    if (!time || !result.exec_time) return;
    std::string note = " <";
    append_fixed(note, std::chrono::duration<double>(*result.exec_time).count(), 3);
    note += "s>";
    const TimeLimit limit = time_limit_for(result.test->test_kind, *time);
    if (reached(*result.exec_time, limit.critical)) {
        console().append_coloured(line, note, Colour::Red);
    } else if (reached(*result.exec_time, limit.warn)) {
        console().append_coloured(line, note, Colour::Yellow);
    } else {
        line += note;
    }
}

void PrettyFormatter::run_end(const RunState& state) {
    if (options().show_output) write_section("successes", state.successes);
    if (state.failed != 0) {
        if (!state.failures.empty()) write_section("failures", state.failures);
        if (!state.time_failures.empty()) {
            write_section("failures (time limit exceeded)", state.time_failures);
        }
    }
    write_summary(state);
}

void PrettyFormatter::list_end(std::size_t tests, std::size_t benchmarks, std::size_t) {
    std::string text;
    if (tests + benchmarks > 0) text += '\n';
    text += counted(tests, "test") + ", " + counted(benchmarks, "benchmark") + "\n";
    console().write(text);
}

}  // namespace verdict
