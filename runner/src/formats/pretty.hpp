/*
 * Adds line-per-test wording to the shared console formatter. Both private helpers append to a
 * line that test_result owns, so the result word and its time reach the output in one write.
 */
#pragma once

#include "formats/console_formatter.hpp"

namespace verdict {

// One line per test.
class PrettyFormatter final : public ConsoleFormatter {
  public:
    using ConsoleFormatter::ConsoleFormatter;

    void test_start(const TestDescriptor& test) override;
    void test_result(const TestResult& result) override;
    void run_end(const RunSummary& summary) override;
    void list_end(const ListingCounts& counts) override;

  private:
    void append_result_word(std::string& line, const TestResult& result) const;
    void append_time_note(std::string& line, const TestResult& result) const;
};

}  // namespace verdict
