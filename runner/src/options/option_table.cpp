/*
 * Holds the fixed table of command line options and answers lookups in it by id, long name or
 * letter. The table's order serves two purposes: it is the order of the help entries and the index
 * option_spec uses, which a compile-time check ties to OptionId. help_description starts from the
 * table's wording, swaps in an adopter's own wording where there is one, and adds the paragraphs
 * on time limits. The table is constant, so the references, pointers and span handed out stay
 * valid for the whole program.
 */
#include "options/option_table.hpp"

#include <array>
#include <optional>
#include <string>

namespace verdict {
namespace {

// Both time options explain the settings that hold the limits.
constexpr std::string_view time_settings_paragraph =
    "The limits are read from these environment variables:\n"
    "VERDICT_TEST_TIME_UNIT for unit tests,\n"
    "VERDICT_TEST_TIME_INTEGRATION for integration tests,\n"
    "VERDICT_TEST_TIME_EXAMPLE for documentation examples;\n"
    "each in the form VARIABLE=WARN_TIME,CRITICAL_TIME.\n"
    "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
    "is 0.5 seconds, and the critical time is 2 seconds.";

// A new option goes at the same position here as in OptionId; option_count is derived from
// ShuffleSeed, so that must stay the last id or the count must change with it. A non-empty
// placeholder is what makes an option take a value. The two trailing flags are `listed` and
// `repeatable`; entries that omit them are listed and not repeatable.
constexpr std::array<OptionInfo, option_count> table{{
    {OptionId::IncludeIgnored, {}, "include-ignored", "", "Run ignored and not ignored tests"},
    {OptionId::Ignored, {}, "ignored", "", "Run only ignored tests"},
    {OptionId::ForceRunInProcess,
     {},
     "force-run-in-process",
     "",
     "Run each test inside the runner's own process (tests always do here)"},
    {OptionId::ExcludeShouldPanic,
     {},
     "exclude-should-panic",
     "",
     "Excludes tests marked as should_panic"},
    {OptionId::Test, {}, "test", "", "Run tests and not benchmarks"},
    {OptionId::Bench, {}, "bench", "", "Run benchmarks instead of tests"},
    {OptionId::List, {}, "list", "", "List all tests and benchmarks"},
    {OptionId::FailFast, {}, "fail-fast", "", "Don't start new tests after the first failure"},
    {OptionId::Help, 'h', "help", "", "Display this message"},
    {OptionId::Logfile, {}, "logfile", "PATH", "Write logs to the specified file (deprecated)"},
    {OptionId::NoCapture,
     {},
     "no-capture",
     "",
     "don't capture stdout/stderr of each task, allow printing directly"},
    {OptionId::Nocapture, {}, "nocapture", "", "Deprecated, use `--no-capture`", false},
    {OptionId::TestThreads,
     {},
     "test-threads",
     "n_threads",
     "Number of threads used for running tests in parallel"},
    {OptionId::Skip,
     {},
     "skip",
     "FILTER",
     "Skip tests whose names contain FILTER (this flag can be used multiple times)",
     true,
     true},
    {OptionId::Quiet, 'q', "quiet", "",
     "Display one character per test instead of one line. Alias to --format=terse"},
    {OptionId::Exact, {}, "exact", "", "Exactly match filters rather than by substring"},
    {OptionId::Color,
     {},
     "color",
     "auto|always|never",
     "Configure coloring of output:\n"
     "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "always = always colorize output;\n"
     "never  = never colorize output;\n"},
    {OptionId::Format,
     {},
     "format",
     "pretty|terse|json|junit",
     "Configure formatting of output:\n"
     "pretty = Print verbose output;\n"
     "terse  = Display one character per test;\n"
     "json   = Output a json document;\n"
     "junit  = Output a JUnit document\n"},
    {OptionId::ShowOutput, {}, "show-output", "", "Show captured stdout of successful tests"},
    {OptionId::Unstable, 'Z', "", "unstable-options",
     "Enable nightly-only flags:\n"
     "unstable-options = Allow use of experimental features"},
    {OptionId::ReportTime, {}, "report-time", "", "Show execution time of each test."},
    {OptionId::EnsureTime,
     {},
     "ensure-time",
     "",
     "Treat excess of the test execution time limit as error."},
    {OptionId::Shuffle, {}, "shuffle", "", "Run tests in random order"},
    {OptionId::ShuffleSeed,
     {},
     "shuffle-seed",
     "SEED",
     "Run tests in random order; seed the random number generator with SEED"},
}};

// option_spec() indexes the table by id.
[[nodiscard]] constexpr bool ids_match_positions() {
    // A missing entry is caught too: the array's unfilled tail is value-initialized with id 0,
    // which does not match its position.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (static_cast<std::size_t>(table[i].id) != i) return false;
    }
    return true;
}
static_assert(ids_match_positions(), "the option table must list the options in OptionId order");

// An adopter's program has every option without -Z, and its help says what
// the runner does where the fixed list's wording is kept as it always was.
[[nodiscard]] std::optional<std::string_view> adopter_description(OptionId id) {
    // nullopt means that the table's description serves both kinds of entry. The views point to
    // string literals, so they do not expire.
    switch (id) {
        case OptionId::ForceRunInProcess:
            return "Run each test inside the runner's own process, even when VERDICT_ISOLATE "
                   "asks for worker processes";
        case OptionId::Quiet:
            return "Display one character per passing or ignored test instead of one line. "
                   "Alias to --format=terse";
        case OptionId::Color:
            return "Configure coloring of output:\n"
                   "auto   = colorize if stdout is a tty and output is captured (default);\n"
                   "always = always colorize output;\n"
                   "never  = never colorize output;\n";
        case OptionId::Format:
            return "Configure formatting of output:\n"
                   "pretty = Print verbose output;\n"
                   "terse  = Display one character per passing or ignored test;\n"
                   "json   = Output a json document;\n"
                   "junit  = Output a JUnit document\n";
        case OptionId::Unstable:
            return "Accepted and ignored: every option here is available without it";
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string OptionInfo::display_name() const {
    // The long name wins: Help gives "help", not "h". Unstable has an empty long name and gives
    // "Z", without a dash. With neither name the result is empty.
    if (!long_name.empty() || !short_name) return std::string(long_name);
    return std::string(1, *short_name);
}

std::span<const OptionInfo> option_table() {
    return table;
}

const OptionInfo& option_spec(OptionId id) {
    // There is no range check, so `id` must be one of the enumerators; the static_assert above
    // then guarantees that the entry found is the right one.
    return table[static_cast<std::size_t>(id)];
}

std::string help_description(const OptionInfo& option, EntryKind entry) {
    std::optional<std::string_view> own;
    // For other entry kinds `own` stays empty, and value_or() falls back to the table's
    // description.
    if (entry == EntryKind::Adopter) own = adopter_description(option.id);
    std::string text(own.value_or(option.description));
    // These paragraphs are added for both entry kinds, since adopter_description has no wording of
    // its own for the time options. They are joined at run time so that the two options share one
    // text about the settings.
    if (option.id == OptionId::ReportTime) {
        text.append("\n\n").append(time_settings_paragraph);
        text.append("\n\nNot available for --format=terse");
    } else if (option.id == OptionId::EnsureTime) {
        text.append("\n\n").append(time_settings_paragraph);
        text.append(
            "\n\n`CRITICAL_TIME` here means the limit that should not be exceeded by test.");
    }
    return text;
}

const OptionInfo* find_long_option(std::string_view name) {
    // The Unstable entry has an empty long name, so without this check an empty `name` would match
    // it.
    if (name.empty()) return nullptr;
    for (const OptionInfo& option : table) {
        // The whole name must match, including case; abbreviations are not found. "no-capture" and
        // "nocapture" are separate entries with separate ids, so a caller has to handle both.
        if (option.long_name == name) return &option;
    }
    return nullptr;
}

const OptionInfo* find_short_option(char letter) {
    for (const OptionInfo& option : table) {
        // An option without a letter holds an empty optional, which compares unequal to every
        // char, so it cannot match by accident.
        if (option.short_name == letter) return &option;
    }
    return nullptr;
}

}  // namespace verdict
