#include "verdict/main.hpp"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <variant>

#include "capture/capture.hpp"
#include "engine/engine_files.hpp"
#include "env.hpp"
#include "events/public_listener.hpp"
#include "failure/backtrace.hpp"
#include "failure/fatal_signal.hpp"
#include "failure/report.hpp"
#include "failure/test_state.hpp"
#include "fatal.hpp"
#include "formats/report.hpp"
#include "formats/result_words.hpp"
#include "isolation/isolation.hpp"
#include "options/command_line.hpp"
#include "output/sink.hpp"
#include "platform/write.hpp"
#include "run/run.hpp"
#include "selection/selection.hpp"
#include "verdict/check.hpp"
#include "verdict/registry.hpp"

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

// The console formats keep the warning's own bytes; a machine-readable report
// would stop being JSON or XML with it at its head.
void warn_of_log_file(Format format) {
    constexpr std::string_view warning = "warning: `--logfile` is deprecated";
    if (format == Format::Json || format == Format::Junit) {
        Sink(platform::standard_error()).write(std::string(warning) + "\n");
    } else {
        Sink(platform::standard_output()).write(warning);
    }
}

std::uint64_t clock_seed() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    if (nanos < 0) throw FatalError{"Failed to get system time"};
    return static_cast<std::uint64_t>(nanos);
}

template <class T>
T or_stop(std::variant<T, BadSetting> value) {
    if (auto* bad = std::get_if<BadSetting>(&value)) throw FatalError{bad->message};
    return std::get<T>(std::move(value));
}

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

std::optional<std::uint64_t> shuffle_seed(const Options& options) {
    if (!options.shuffle) return std::nullopt;
    return options.shuffle_seed ? *options.shuffle_seed : clock_seed();
}

// The options of this run, from the preset or else the command line as the
// entry reads it; nothing once the help asked for is written. A refused
// command line ends the process.
std::optional<Options> parse(const std::vector<std::string>& args, std::optional<Options> preset,
                             EntryKind entry) {
    if (preset) return preset;
    ParseResult parsed = parse_command_line(args, process_environment(), entry);
    if (auto* help = std::get_if<HelpRequested>(&parsed)) {
        try {
            Sink(platform::standard_output()).write(help_text(help->program_name, entry));
        } catch (const OutputError& error) {
            reject(std::string("io error when listing tests: ") + error.what());
        }
        return std::nullopt;
    }
    if (auto* rejection = std::get_if<Rejection>(&parsed)) reject(rejection->message);
    if (auto* bad = std::get_if<BadSetting>(&parsed)) stop_runner(bad->message, VERDICT_HERE);
    return std::get<Options>(std::move(parsed));
}

// What a build engine asks of the run; a refused setting ends the process.
EngineSettings engine_settings() {
    auto engine = read_engine_settings(process_environment());
    if (auto* bad = std::get_if<BadEngineSetting>(&engine)) reject(bad->message);
    return std::get<EngineSettings>(std::move(engine));
}

// Runs the selection and reports it; false when a selected test failed.
bool run(const Options& options, const EngineSettings& engine, Selection selection, Report& report,
         std::chrono::steady_clock::time_point started) {
    const EnvLookup env = process_environment();
    const std::size_t threads =
        or_stop(resolve_thread_count(options, env, std::thread::hardware_concurrency()));
    report.start_run(engine, threads, selection, env);
    std::optional<PrematureExitMarker> under_way;
    if (engine.premature_exit_file) under_way.emplace(*engine.premature_exit_file);
    const RunSetup setup{&options, &report.listener(), threads, shuffle_seed(options), started};
    const bool passed = isolation::run_selection(setup, std::move(selection));
    report.finish();
    isolation::end_if_interrupted();
    if (under_way) under_way->run_ended();
    return passed;
}

// Selects the tests, makes the report, then lists or runs them; false when a
// selected test failed.
bool list_or_run(const Options& options, const std::vector<TestDescriptor>& tests,
                 const EngineSettings& engine) {
    Report report(options);
    // The run time counts from here: selection is part of the run.
    const auto started = std::chrono::steady_clock::now();
    Selection selection = select_shard(tests, options, engine);
    if (options.list) {
        report.start_listing();
        list_tests(report.listener(), selection);
        return true;
    }
    return run(options, engine, std::move(selection), report, started);
}

}  // namespace

void exit_with_errors(std::string_view text) noexcept {
    try {
        Sink(platform::standard_error()).write(text);
    } catch (...) {
        // Nowhere left to say it; the status still tells.
    }
    exit_failed();
}

namespace {

// What a run that returns leaves to its caller.
enum class RunEnd { Passed, Failed };

// The entry's body: a failed run is returned; everything else that ends
// the run early (a refused command line, a report it cannot write) ends the
// process. The entry kind decides how the command line reads.
RunEnd run_entry(EntryKind entry, std::vector<std::string> args, std::vector<TestDescriptor> tests,
                 std::optional<Options> preset) {
    platform::keep_pipe_signal_blocked();
    const FlushOnReturn flush;
    install_output_router();
    install_fatal_signal_handlers();
    install_stray_failure_handler();
    set_check_failure_hook(&tell_check_failed);
    // Read before any test runs: reading allocates, and a failure report
    // must not, for a test that ran out of memory.
    static_cast<void>(backtrace_style());

    const std::optional<Options> parsed = parse(args, std::move(preset), entry);
    if (!parsed) return RunEnd::Passed;
    const Options& options = *parsed;
    isolation::take_role(args, options, tests);
    const EngineSettings engine = engine_settings();

    try {
        if (options.logfile) warn_of_log_file(options.format);
        const bool passed = list_or_run(options, tests, engine);
        // Failed checks on threads that work for no test fail the run; their
        // reports went to standard error as they happened.
        if (const std::size_t stray = stray_failure_count(); stray != 0) {
            reject(stray_failures_text(stray) + "; their reports are above");
        }
        // Fail-fast may leave tests running: returning would pull the
        // process out from under them.
        if (!passed && options.fail_fast) exit_failed();
        return passed ? RunEnd::Passed : RunEnd::Failed;
    } catch (const EngineFileError& error) {
        reject(error.what());
    } catch (const OutputError& error) {
        reject(std::string("io error when listing tests: ") + error.what());
    } catch (const FatalError& error) {
        stop_runner(error.message, VERDICT_HERE);
    }
}

// The entries that end the process when a selected test failed.
void run_to_the_end(EntryKind entry, std::vector<std::string> args,
                    std::vector<TestDescriptor> tests, std::optional<Options> preset) {
    if (run_entry(entry, std::move(args), std::move(tests), std::move(preset)) == RunEnd::Failed) {
        exit_failed();
    }
}

}  // namespace

void test_main(std::vector<std::string> args, std::vector<TestDescriptor> tests,
               std::optional<Options> preset) {
    run_to_the_end(EntryKind::FixedList, std::move(args), std::move(tests), std::move(preset));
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

// The entries for the registered tests sit here, beside the entry they call:
// the registry only keeps the tests.
void run_registered(int argc, const char* const* argv) {
    run_registered(std::vector<std::string>(argv, argv + argc));
}

void run_registered(std::vector<std::string> args) {
    run_to_the_end(EntryKind::Adopter, std::move(args), registered_tests(), std::nullopt);
}

int run_all_tests(int argc, const char* const* argv) {
    return run_all_tests(std::vector<std::string>(argv, argv + argc));
}

int run_all_tests(std::vector<std::string> args) {
    const RunEnd end =
        run_entry(EntryKind::Adopter, std::move(args), registered_tests(), std::nullopt);
    return end == RunEnd::Passed ? 0 : failure_status;
}

void run_registered(int argc, const char* const* argv, std::span<const int> consumed) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        if (std::ranges::find(consumed, i) == consumed.end()) args.emplace_back(argv[i]);
    }
    run_registered(std::move(args));
}

}  // namespace verdict
