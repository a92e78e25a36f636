#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/formatter.hpp"

namespace verdict {

// What the pretty and terse formats share: they stream each event to the
// console as it happens.
class ConsoleFormatter : public Formatter {
  public:
    explicit ConsoleFormatter(const FormatContext& context) : context_(context) {}

    void run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    void timeout(const TestDescriptor& test) override;
    [[nodiscard]] bool shows_captured_output() const override { return true; }
    void list_test(const TestDescriptor& test, ListedKind kind) override;

  protected:
    [[nodiscard]] const Console& console() const { return *context_.console; }
    [[nodiscard]] const Options& options() const { return *context_.options; }
    [[nodiscard]] const FormatContext& context() const { return context_; }

    // "test {name} ... ", with the test's mode and a benchmark's padding.
    [[nodiscard]] std::string name_part(const TestDescriptor& test) const;

    // The section with label `label` over `list`, captured output first.
    void write_section(std::string_view label, const std::vector<CapturedTest>& list) const;

    // The closing summary line between empty lines.
    void write_summary(const RunState& state) const;

  private:
    FormatContext context_;
};

}  // namespace verdict
