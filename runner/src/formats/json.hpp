#pragma once

#include "events/listener.hpp"
#include "formats/format_context.hpp"

namespace verdict {

// One JSON object per event, each on a line of its own, written as the event
// happens so that a reading tool follows the run live.
class JsonFormatter final : public Listener {
  public:
    explicit JsonFormatter(const FormatContext& context) : context_(context) {}

    void run_start(const RunStart& start) override;
    void test_start(const TestDescriptor& test) override;
    void timeout(const TestDescriptor& test) override;
    void test_result(const TestResult& result) override;
    void run_end(const RunSummary& summary) override;

    void list_start() override;
    void list_test(const TestDescriptor& test, ListedKind kind) override;
    void list_end(const ListingCounts& counts) override;

  private:
    // Closes the object and writes the whole line at once, so lines never split.
    void write_line(std::string& line) const;

    void write_bench(const TestResult& result) const;

    FormatContext context_;
};

}  // namespace verdict
