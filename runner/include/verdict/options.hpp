#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace verdict {

enum class RunIgnored { No, Also, Only };
enum class ColorChoice { Auto, Always, Never };
enum class Format { Pretty, Terse, Json, Junit };

// Which entry started the run. A fixed list (test_main, test_main_static)
// keeps the integration executable's command line and texts exactly; an
// adopter's program (verdict::main, run_registered) has every option without
// -Z unstable-options and help that describes what the runner really does.
enum class EntryKind { FixedList, Adopter };

struct TimeLimit {
    std::chrono::milliseconds warn;
    std::chrono::milliseconds critical;
};

struct TimeOptions {
    bool enforce = false;
    TimeLimit unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    TimeLimit integration{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
    TimeLimit example{std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
};

// The parsed command line, with the environment settings it depends on
// folded in. The defaults are those of a run without arguments.
struct Options {
    std::string program_name = "...";
    bool list = false;
    std::vector<std::string> filters;
    bool exact = false;
    std::vector<std::string> skip;
    RunIgnored run_ignored = RunIgnored::No;
    bool exclude_should_panic = false;
    bool run_tests = true;
    bool run_benchmarks = false;
    // Keeps every test in the runner's process even when VERDICT_ISOLATE asks
    // for a process per test; without isolation it changes nothing.
    bool force_run_in_process = false;
    std::optional<std::string> logfile;
    bool nocapture = false;
    ColorChoice color = ColorChoice::Auto;
    Format format = Format::Pretty;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<std::size_t> test_threads;
    std::optional<TimeOptions> time_options;
    bool show_output = false;
    bool fail_fast = false;
    bool allow_unstable = false;
    // VERDICT_TAGS: a test runs when it carries one of `tags` (when there are
    // any) and none of `skip_tags`.
    std::vector<std::string> tags;
    std::vector<std::string> skip_tags;
    // VERDICT_LIST_TAGS: a listing shows each test's tags.
    bool list_tags = false;
    EntryKind entry = EntryKind::FixedList;
};

}  // namespace verdict

#endif  // VERDICT_CXX20
