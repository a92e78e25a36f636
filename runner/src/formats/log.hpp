#pragma once

#include "events/listener.hpp"
#include "output/sink.hpp"

namespace verdict {

// The log file: one line per result or listed test.
class LogFormatter final : public Listener {
  public:
    explicit LogFormatter(Sink log) : log_(log) {}

    void test_result(const TestResult& result) override;
    void list_test(const TestDescriptor& test, ListedKind kind) override;

  private:
    Sink log_;
};

}  // namespace verdict
