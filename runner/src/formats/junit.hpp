#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "formats/formatter.hpp"
#include "formats/pretty.hpp"

namespace verdict {

// One JUnit XML document on a single line. Results are held until the run
// ends; an interrupted run leaves only the XML declaration.
class JunitFormatter final : public Formatter {
  public:
    explicit JunitFormatter(const FormatContext& context) : context_(context), listing_(context) {}

    void run_start(std::size_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
    void test_result(TestResult& result, const RunState& state) override;
    void run_end(const RunState& state) override;
    [[nodiscard]] bool takes_output() const override { return true; }

    // A listing has no XML form; it reads as the pretty one.
    void list_start() override { listing_.list_start(); }
    void list_test(const TestDescriptor& test, ListedKind kind) override {
        listing_.list_test(test, kind);
    }
    void list_end(std::size_t tests, std::size_t benchmarks, std::size_t ignored) override {
        listing_.list_end(tests, benchmarks, ignored);
    }

  private:
    // Only what the document shows: outputs are kept as captured, which is
    // more compact than their character data, and ignored tests not at all.
    struct Case {
        const TestDescriptor* test = nullptr;
        OutcomeKind kind = OutcomeKind::Passed;
        std::string note;
        std::chrono::nanoseconds time{0};
        OutputBuffer system_out;  // the captured bytes; empty when the case shows none
    };

    void write_case(Case& test_case);
    // The case that carries failed checks of threads that belong to no test.
    void write_stray_case(std::size_t failures);
    // Writes the output as character data chunk by chunk, releasing each.
    void write_character_data(OutputBuffer& output);
    // Stops the runner rather than let a line break split the document's line.
    // Pieces go out together, a mebibyte at a time, rather than one write each.
    void write_piece(std::string_view piece);
    void flush();

    static constexpr std::size_t flush_size = std::size_t{1} << 20;

    FormatContext context_;
    PrettyFormatter listing_;
    std::vector<Case> cases_;
    std::string pending_;
};

}  // namespace verdict
