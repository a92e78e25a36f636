/*
 * Declares the compact console format, whose counters carry the state of the current row from one
 * result to the next.
 */
#pragma once

#include "formats/console_formatter.hpp"

namespace verdict {

// One character per passing or ignored test, a line per failure.
class TerseFormatter final : public ConsoleFormatter {
  public:
    using ConsoleFormatter::ConsoleFormatter;

    void run_start(const RunStart& start) override;
    void test_start(const TestDescriptor& test) override;
    void test_result(const TestResult& result) override;
    void run_end(const RunSummary& summary) override;

  private:
    static constexpr std::size_t line_width = 87;

    void append_progress(std::string& text) const;

    std::size_t total_ = 0;
    std::size_t reported_ = 0;
    // Characters in the open row, 0 to 86 between results; 0 means a failure can start its line
    // directly.
    std::size_t column_ = 0;
    const TestDescriptor* last_ignored_ = nullptr;
};

}  // namespace verdict
