/*
 * Builds the chain of listeners for a listing or a run and looks after the files behind them. The
 * constructor opens the log, then either start_listing or start_run attaches the listeners, and
 * finish completes the XML copy once the run is over. Both start methods compare the identities of
 * the files before they empty any.
 */
#include "formats/report.hpp"

#include <algorithm>
#include <memory>

#include "events/public_listener.hpp"
#include "formats/junit.hpp"
#include "formats/log.hpp"
#include "platform/handle.hpp"
#include "platform/terminal.hpp"
#include "terminal/palette.hpp"

namespace verdict {

namespace {

// Json and Junit stay plain even under ColorChoice::Always, because raw escape bytes are not valid
// in either document. Auto colours only a terminal, and not when output is uncaptured.
bool colour_enabled(const Options& options) {
    if (options.format == Format::Json || options.format == Format::Junit) return false;
    switch (options.color) {
        case ColorChoice::Always:
            return true;
        case ColorChoice::Never:
            return false;
        case ColorChoice::Auto:
            break;
    }
    return !options.nocapture && platform::is_terminal(platform::standard_output());
}

// The width that lines up the results of the benchmarks that run.
std::size_t benchmark_name_width(const Options& options, const Selection& selection) {
    std::size_t width = 0;
    if (!options.run_benchmarks) return width;
    for (const TestDescriptor& test : selection.tests) {
        // The longest name wins: names of 5 and 12 bytes give 12. Other tests do not widen the
        // column.
        if (is_benchmark(test.body)) width = std::max(width, test.name.size());
    }
    return width;
}

// A file that was not opened yields no identity to compare.
std::optional<FileIdentity> identity(const std::optional<OutputFile>& file) {
    return file ? std::optional(file->identity()) : std::nullopt;
}

}  // namespace

Report::Report(const Options& options)
    : options_(options), console_(identity_of_handle(platform::standard_output())) {
    if (options.logfile) log_.emplace(open_log_file(*options.logfile));
}

void Report::start_listing() {
    // This must come before truncate: if the log were also another output, emptying it first would
    // destroy what the refusal is meant to keep.
    refuse_shared_files(options_.logfile, identity(log_), {}, std::nullopt, console_);
    if (log_) log_->truncate();
    listeners_.add(
        make_format({Sink(platform::standard_output()), &options_, Colours(), false, 0}, true));
    if (log_) listeners_.add(std::make_unique<LogFormatter>(log_->sink()));
}

void Report::start_run(const EngineSettings& engine, std::size_t threads,
                       const Selection& selection, const EnvLookup& env) {
    // Closed already, it stays the descriptor whose writes fail.
    if (auto copy = OutputFile::duplicate(platform::standard_output())) {
        console_copy_.emplace(std::move(*copy));
    }
    const platform::NativeHandle out =
        console_copy_ ? console_copy_->handle() : platform::standard_output();
    std::optional<terminal::Palette> palette;
    std::optional<platform::ConsoleAttributes> console;
    if (colour_enabled(options_)) {
        palette = terminal::detect_palette(env);
        // Failing a terminal description, a Windows console colours
        // through its text attributes.
        if (!palette) console = platform::console_attributes(out);
        // The console palette is chosen only together with the attributes the sink below needs.
        // When neither detection succeeds, Colours receives no palette.
        if (console) palette = terminal::console_palette();
    }
    const FormatContext context{console ? Sink(out, *console) : Sink(out), &options_,
                                Colours(std::move(palette)), threads == 1,
                                benchmark_name_width(options_, selection)};
    // When the report is replaced and the maker returns null, no console listener is added, yet
    // the XML copy, the log and the public listener still are.
    if (!console_report_replaced()) {
        listeners_.add(make_format(context, false));
    } else if (std::unique_ptr<Listener> replacement = make_console_replacement()) {
        listeners_.add(std::move(replacement));
    }
    if (engine.xml_output_file) {
        xml_copy_.emplace(*engine.xml_output_file);
        // The copy shares the run's settings and differs only in where it writes.
        FormatContext xml_context = context;
        xml_context.out = xml_copy_->sink();
        listeners_.add(std::make_unique<JunitFormatter>(xml_context, JunitFormatter::Detail::Copy));
    }
    if (log_) listeners_.add(std::make_unique<LogFormatter>(log_->sink()));
    // The user's listeners hear each event after every report has.
    listeners_.add(make_public_listener());
    const std::optional<FileIdentity> xml =
        xml_copy_ ? std::optional(xml_copy_->identity()) : std::nullopt;
    // Runs after the XML output exists, so that its identity can be compared, and before truncate
    // and begin, so that a refusal leaves the old log intact.
    refuse_shared_files(options_.logfile, identity(log_), engine, xml, console_);
    if (log_) log_->truncate();
    if (xml_copy_) xml_copy_->begin();
}

void Report::finish() {
    if (xml_copy_) xml_copy_->finish();
}

}  // namespace verdict
