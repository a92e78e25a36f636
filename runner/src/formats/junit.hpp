#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "events/listener.hpp"
#include "formats/format_context.hpp"
#include "formats/xml_line.hpp"

namespace verdict {

// One JUnit XML document on a single line. Results are held until the run
// ends; an interrupted run leaves only the XML declaration. A listing has no
// XML form: the report lists through the pretty format instead.
class JunitFormatter final : public Listener {
  public:
    // What a case shows: the format's own bytes, or the copy for a CI
    // viewer, which adds where each test first failed and its real time.
    enum class Detail { Format, Copy };

    explicit JunitFormatter(const FormatContext& context, Detail detail = Detail::Format)
        : show_output_(context.options->show_output), detail_(detail), document_(context.out) {}

    void run_start(const RunStart& start) override;
    void test_result(const TestResult& result) override;
    void run_end(const RunSummary& summary) override;

  private:
    // Only what the document shows: outputs are kept as captured, which is
    // more compact than their character data, and ignored tests not at all.
    struct Case {
        const TestDescriptor* test = nullptr;
        OutcomeKind kind = OutcomeKind::Passed;
        std::string note;
        std::chrono::nanoseconds time{0};
        OutputBuffer system_out;  // the captured bytes; empty when the case shows none
        std::optional<FailurePoint> failure{};  // the copy's only
    };

    void write_case(Case& test_case);
    void write_failure(const Case& test_case);
    // The case that carries failed checks of threads that belong to no test.
    void write_stray_case(std::size_t failures);
    // Writes the output as character data chunk by chunk, releasing each.
    void write_character_data(OutputBuffer& output);

    bool show_output_;
    Detail detail_;
    XmlLine document_;
    std::vector<Case> cases_;
};

}  // namespace verdict
