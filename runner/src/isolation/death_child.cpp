/*
 * Plays the child's part of a death check: it decodes the setting from the environment, records
 * the target and runs the one named test, whose matching check then ends the process. Each path
 * past a found setting ends the process, so normal startup continues only without one.
 */
#include "isolation/death_child.hpp"

#include <charconv>
#include <cstdlib>

#include "capture/capture.hpp"
#include "isolation/process.hpp"
#include "platform/this_process.hpp"
#include "platform/write.hpp"
#include "run/test_thread.hpp"

namespace verdict::isolation {
namespace {

std::optional<DeathTarget>& target() {
    static std::optional<DeathTarget> value;
    return value;
}

// "PARENT:ORDINAL:TEST" into the parent's id and the target.
std::optional<std::pair<platform::ProcessId, DeathTarget>> parse(std::string_view text) {
    // For "4242:1:a::b" the colons are at 4 and 6, and the name is all from 7 on, "a::b".
    const std::size_t first = text.find(':');
    const std::size_t second = text.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
    platform::ProcessId parent = 0;
    unsigned ordinal = 0;
    const char* start = text.data();
    if (std::from_chars(start, start + first, parent).ec != std::errc{} ||
        std::from_chars(start + first + 1, start + second, ordinal).ec != std::errc{}) {
        return std::nullopt;
    }
    return std::pair{parent, DeathTarget{std::string(text.substr(second + 1)), ordinal}};
}

// Status 0 keeps this from passing for a death; the parent quotes the message in its failure.
[[noreturn]] void give_up(std::string_view why) {
    static_cast<void>(platform::write_all(platform::standard_error(), why));
    platform::exit_now(0);
}

}  // namespace

const std::optional<DeathTarget>& death_target() {
    return target();
}

void run_if_death_child(const std::vector<TestDescriptor>& tests) {
    const char* marker = std::getenv(death_setting);
    if (marker == nullptr) return;
    const auto parsed = parse(marker);
    // Parsing has copied the name out of the environment by now. Removing the setting keeps
    // processes the test starts from taking this role too.
    platform::unset_environment(death_setting);
    if (!parsed) give_up("error: the death check's child got a malformed setting\n");
    die_with_parent(parsed->first);
    // Must be set before the test runs, because its checks compare themselves with it.
    target() = parsed->second;
    for (const TestDescriptor& test : tests) {
        if (test.name != target()->test) continue;
        // Its standard error is what the check reads: nothing captured.
        static_cast<void>(run_test(test, RunFlags{false, false, false}));
        flush_standard_output();
        give_up("error: the test ended before it reached the death check\n");
    }
    give_up("error: the death check's child has no test `" + target()->test + "`\n");
}

}  // namespace verdict::isolation
