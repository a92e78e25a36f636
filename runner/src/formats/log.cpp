/*
 * Turns each result or listed test into one text line, built whole in a local string and handed to
 * the sink in a single write. Nothing is kept between events.
 */
#include "formats/log.hpp"

#include "formats/result_words.hpp"
#include "text/numbers.hpp"

namespace verdict {

void LogFormatter::test_result(const TestResult& result) {
    std::string line = log_result_word(result.outcome, *result.test);
    line += ' ';
    line += result.test->name;
    // A result without a measured time ends after the name.
    if (result.exec_time) {
        line += " <";
        append_fixed(line, std::chrono::duration<double>(*result.exec_time).count(), 3);
        line += "s>";
    }
    line += '\n';
    log_.write(line);
}

void LogFormatter::list_test(const TestDescriptor& test, ListedKind kind) {
    std::string line = kind == ListedKind::Test ? "test " : "benchmark ";
    line += test.name;
    line += '\n';
    log_.write(line);
}

}  // namespace verdict
