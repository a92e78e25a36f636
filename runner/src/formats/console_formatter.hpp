#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "events/listener.hpp"
#include "formats/format_context.hpp"

namespace verdict {

// What the pretty and terse formats share: they stream each event to
// standard output as it happens, and keep what their closing sections show.
class ConsoleFormatter : public Listener {
  public:
    explicit ConsoleFormatter(const FormatContext& context) : context_(context) {}

    void run_start(const RunStart& start) override;
    void timeout(const TestDescriptor& test) override;
    void list_test(const TestDescriptor& test, ListedKind kind) override;

  protected:
    // A test named in a closing section, with the output shown above the names.
    struct KeptTest {
        const TestDescriptor* test = nullptr;
        OutputBuffer output;
    };

    [[nodiscard]] const Sink& out() const { return context_.out; }
    [[nodiscard]] const Colours& colours() const { return context_.colours; }
    [[nodiscard]] const Options& options() const { return *context_.options; }
    [[nodiscard]] const FormatContext& context() const { return context_; }

    // "test {name} ... ", with the test's mode and a benchmark's padding.
    [[nodiscard]] std::string name_part(const TestDescriptor& test) const;

    // Keeps the result for the closing sections: failures always, with a
    // failure's note after its output; successes when their output shows.
    void keep(const TestResult& result);

    [[nodiscard]] const std::vector<KeptTest>& successes() const { return successes_; }
    [[nodiscard]] const std::vector<KeptTest>& failures() const { return failures_; }
    [[nodiscard]] const std::vector<KeptTest>& time_failures() const { return time_failures_; }

    // The section with label `label` over `list`, captured output first.
    void write_section(std::string_view label, const std::vector<KeptTest>& list) const;

    // The closing summary line between empty lines.
    void write_summary(const RunSummary& summary) const;

  private:
    FormatContext context_;
    std::vector<KeptTest> successes_;
    std::vector<KeptTest> failures_;
    std::vector<KeptTest> time_failures_;
};

}  // namespace verdict
