#include "verdict/main.hpp"

#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <variant>

#include "capture/capture.hpp"
#include "console/console.hpp"
#include "console/write_all.hpp"
#include "env.hpp"
#include "failure/backtrace.hpp"
#include "failure/fatal_signal.hpp"
#include "failure/report.hpp"
#include "failure/test_state.hpp"
#include "fatal.hpp"
#include "formats/formatter.hpp"
#include "formats/junit.hpp"
#include "formats/log.hpp"
#include "formats/result_words.hpp"
#include "formats/tee.hpp"
#include "isolation/isolation.hpp"
#include "options/command_line.hpp"
#include "run/run.hpp"
#include "run/sharding.hpp"
#include "selection/selection.hpp"
#include "terminal/palette.hpp"
#include "verdict/check.hpp"

namespace verdict {
namespace {

constexpr int failure_status = 101;

// Test threads may still be running (fail-fast, a failed write): end the
// process without running static destructors under their feet, but with
// everything printed written out.
[[noreturn]] void exit_failed() {
    flush_standard_output();
    std::_Exit(failure_status);
}

// Flushes on every return of the entry too: what is left for the exit to
// flush could meet a reader that is gone, and nothing would block SIGPIPE.
class FlushOnReturn {
  public:
    FlushOnReturn() = default;
    ~FlushOnReturn() { flush_standard_output(); }
    FlushOnReturn(const FlushOnReturn&) = delete;
    FlushOnReturn& operator=(const FlushOnReturn&) = delete;
};

[[noreturn]] void stop_runner(std::string_view message, SourcePosition where) {
    report_failure(message, {where.file, where.line, where.column});
    exit_failed();
}

[[noreturn]] void reject(std::string_view message) {
    std::string line = "error: ";
    line += message;
    line += '\n';
    exit_with_errors(line);
}

std::uint64_t clock_seed() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    if (nanos < 0) throw FatalError{"Failed to get system time"};
    return static_cast<std::uint64_t>(nanos);
}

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
    return !options.nocapture && ::isatty(STDOUT_FILENO) == 1;
}

template <class T>
T or_stop(std::variant<T, BadSetting> value) {
    if (auto* bad = std::get_if<BadSetting>(&value)) throw FatalError{bad->message};
    return std::get<T>(std::move(value));
}

std::optional<FileIdentity> identity(const std::optional<OutputFile>& file) {
    return file ? std::optional(file->identity()) : std::nullopt;
}

// `formatter`, with the log file, when there is one, hearing every event after it.
std::unique_ptr<Formatter> with_log(std::unique_ptr<Formatter> formatter,
                                    std::optional<OutputFile>& log) {
    if (!log) return formatter;
    return std::make_unique<TeeFormatter>(std::move(formatter),
                                          std::make_unique<LogFormatter>(*log));
}

// The formats a run reports to, in the order they hear each event: the
// console's, the build engine's JUnit copy (XML_OUTPUT_FILE) whatever the
// console shows, and the log file. Opens the copy's file, refuses files that
// are one, then empties them. Holds what the formats write to, so it stays
// where it is made.
class RunFormats {
  public:
    RunFormats(const FormatContext& context, const Options& options, const EngineSettings& engine,
               std::optional<OutputFile>& log, const std::optional<FileIdentity>& console)
        : formatter_(make_formatter(context)) {
        if (engine.xml_output_file) {
            xml_file_.emplace(*engine.xml_output_file);
            xml_console_.emplace(Sink(xml_file_->fd()));
            FormatContext xml_context = context;
            xml_context.console = &*xml_console_;
            formatter_ = std::make_unique<TeeFormatter>(
                std::move(formatter_), std::make_unique<JunitFormatter>(xml_context));
        }
        formatter_ = with_log(std::move(formatter_), log);
        const std::optional<FileIdentity> xml =
            xml_file_ ? std::optional(xml_file_->identity()) : std::nullopt;
        refuse_shared_files(options.logfile, identity(log), engine, xml, console);
        if (log) log->truncate();
        if (xml_file_) xml_file_->begin();
    }
    RunFormats(const RunFormats&) = delete;
    RunFormats& operator=(const RunFormats&) = delete;

    [[nodiscard]] Formatter& formatter() const { return *formatter_; }

    // The run has ended: the JUnit copy is whole.
    void finish() {
        if (xml_file_) xml_file_->finish();
    }

  private:
    std::optional<XmlOutput> xml_file_;
    std::optional<Console> xml_console_;
    std::unique_ptr<Formatter> formatter_;
};

// The selected tests of this shard. The status file tells the engine that
// the runner knows about sharding.
Selection select_shard(const std::vector<TestDescriptor>& tests, const Options& options,
                       const EngineSettings& engine) {
    Selection selection = select_tests(tests, options);
    // A listing shows what the same shard would run.
    if (engine.shard) keep_shard(selection, *engine.shard);
    if (engine.shard_status_file) touch_file(*engine.shard_status_file);
    return selection;
}

void list(const Options& options, const Selection& selection, std::optional<OutputFile>& log,
          const std::optional<FileIdentity>& console_file) {
    refuse_shared_files(options.logfile, identity(log), {}, std::nullopt, console_file);
    if (log) log->truncate();
    const Console console{Sink(STDOUT_FILENO)};
    const auto formatter = with_log(make_formatter({&console, &options, false, 0}), log);
    list_tests(*formatter, selection);
}

// The width that lines up the results of the benchmarks that run.
std::size_t benchmark_name_width(const Options& options, const Selection& selection) {
    std::size_t width = 0;
    if (!options.run_benchmarks) return width;
    for (const TestDescriptor& test : selection.tests) {
        if (is_benchmark(test.body)) width = std::max(width, test.name.size());
    }
    return width;
}

std::optional<std::uint64_t> shuffle_seed(const Options& options) {
    if (!options.shuffle) return std::nullopt;
    return options.shuffle_seed ? *options.shuffle_seed : clock_seed();
}

// Runs the selection; false when a selected test failed.
bool run(const Options& options, const EngineSettings& engine, Selection selection,
         std::optional<OutputFile>& log, const std::optional<FileIdentity>& console_file,
         std::chrono::steady_clock::time_point started) {
    const EnvLookup env = process_environment();
    const std::size_t threads =
        or_stop(resolve_thread_count(options, env, std::thread::hardware_concurrency()));
    const std::optional<std::uint64_t> seed = shuffle_seed(options);
    const Console console{Sink(STDOUT_FILENO),
                          colour_enabled(options) ? terminal::detect_palette(env) : std::nullopt};
    const FormatContext context{&console, &options, threads == 1,
                                benchmark_name_width(options, selection)};
    RunFormats formats(context, options, engine, log, console_file);
    std::optional<PrematureExitMarker> under_way;
    if (engine.premature_exit_file) under_way.emplace(*engine.premature_exit_file);
    const RunSetup setup{&options, &formats.formatter(), threads, seed, started};
    const bool passed = isolation::run_selection(setup, std::move(selection));
    formats.finish();
    isolation::end_if_interrupted();
    if (under_way) under_way->run_ended();
    return passed;
}

// Lists or runs the selected tests; false when a selected test failed.
bool list_or_run(const Options& options, const std::vector<TestDescriptor>& tests,
                 const EngineSettings& engine) {
    // Taken before any file is opened; a report file is never standard output too.
    const std::optional<FileIdentity> console = identity_of_descriptor(STDOUT_FILENO);
    // Opened before anything else, emptied only once no other file is the same.
    std::optional<OutputFile> log;
    if (options.logfile) log.emplace(open_log_file(*options.logfile));
    // The run time counts from here: selection is part of the run.
    const auto started = std::chrono::steady_clock::now();
    Selection selection = select_shard(tests, options, engine);
    if (options.list) {
        list(options, selection, log, console);
        return true;
    }
    return run(options, engine, std::move(selection), log, console, started);
}

}  // namespace

void exit_with_errors(std::string_view text) noexcept {
    try {
        Sink(STDERR_FILENO).write(text);
    } catch (...) {
        // Nowhere left to say it; the status still tells.
    }
    exit_failed();
}

void test_main(std::vector<std::string> args, std::vector<TestDescriptor> tests,
               std::optional<Options> preset) {
    keep_pipe_signal_blocked();
    const FlushOnReturn flush;
    install_output_router();
    install_fatal_signal_handlers();
    install_stray_failure_handler();
    // Read before any test runs: reading allocates, and a failure report
    // must not, for a test that ran out of memory.
    static_cast<void>(backtrace_style());

    Options options;
    if (preset) {
        options = std::move(*preset);
    } else {
        ParseResult parsed = parse_command_line(args, process_environment());
        if (auto* help = std::get_if<HelpRequested>(&parsed)) {
            try {
                Sink(STDOUT_FILENO).write(help_text(help->program_name));
            } catch (const OutputError& error) {
                reject(std::string("io error when listing tests: ") + error.what());
            }
            return;
        }
        if (auto* rejection = std::get_if<Rejection>(&parsed)) reject(rejection->message);
        if (auto* bad = std::get_if<BadSetting>(&parsed)) stop_runner(bad->message, VERDICT_HERE);
        options = std::get<Options>(std::move(parsed));
    }

    isolation::take_role(args, options, tests);
    auto engine = read_engine_settings(process_environment());
    if (auto* bad = std::get_if<BadEngineSetting>(&engine)) reject(bad->message);

    try {
        if (options.logfile) Sink(STDOUT_FILENO).write("warning: `--logfile` is deprecated");
        const bool passed = list_or_run(options, tests, std::get<EngineSettings>(engine));
        // Failed checks on threads that work for no test fail the run; their
        // reports went to standard error as they happened.
        if (const std::size_t stray = stray_failure_count(); stray != 0) {
            reject(stray_failures_text(stray) + "; their reports are above");
        }
        if (!passed) exit_failed();
    } catch (const EngineFileError& error) {
        reject(error.what());
    } catch (const OutputError& error) {
        reject(std::string("io error when listing tests: ") + error.what());
    } catch (const FatalError& error) {
        stop_runner(error.message, VERDICT_HERE);
    }
}

void test_main_static(int argc, const char* const* argv,
                      std::span<const TestDescriptor* const> tests) {
    std::vector<std::string> args(argv, argv + argc);
    std::vector<TestDescriptor> owned;
    owned.reserve(tests.size());
    for (const TestDescriptor* test : tests) {
        // Plain functions and benchmarks only: bound bodies are made by the
        // registry's tables.
        if (std::holds_alternative<BoundBody>(test->body)) {
            stop_runner("the test `" + std::string(test->name) +
                            "` has a bound body (a table row): the fixed list takes plain test "
                            "functions and benchmarks; run it through verdict::main or "
                            "verdict::run_registered",
                        VERDICT_HERE);
        }
        owned.push_back(*test);
    }
    test_main(std::move(args), std::move(owned), std::nullopt);
}

}  // namespace verdict
