#pragma once

#include "console/output_file.hpp"
#include "events/events.hpp"

namespace verdict {

// The log file: one line per result or listed test.
class LogFormatter final : public Formatter {
  public:
    explicit LogFormatter(const OutputFile& log) : log_(log) {}

    void test_result(TestResult& result, const RunState& state) override;
    void list_test(const TestDescriptor& test, ListedKind kind) override;

  private:
    const OutputFile& log_;
};

}  // namespace verdict
