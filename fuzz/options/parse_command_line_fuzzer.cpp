// Feeds arbitrary command lines and environment settings to
// parse_command_line and checks what any result must satisfy.
//
// Input: fields separated by NUL bytes. A field starting with byte 0x01 is an
// environment setting "NAME=VALUE" (the 0x01 dropped); every other field is a
// command-line argument, the first being the program name.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "options/command_line.hpp"

namespace {

// Splits the input into arguments and settings, parses them with a lookup over the settings map,
// and traps when the result breaks a rule. Accepted options get the longest check, which resolves
// the thread count through that same lookup, so the map must outlive both calls.
struct Input {
    std::vector<std::string> args;
    std::map<std::string, std::string, std::less<>> settings;
};

// "a\0\x01K=V\0b" gives the arguments a and b and the setting K=V. An empty field is an empty
// argument, so empty input gives one; input holding only settings gives none.
Input split(std::string_view data) {
    Input input;
    while (true) {
        const std::size_t end = data.find('\0');
        const std::string_view field = data.substr(0, end);
        if (!field.empty() && field.front() == '\x01') {
            const std::string_view setting = field.substr(1);
            const std::size_t equals = setting.find('=');
            // A setting without '=' is dropped. The first '=' splits, so "A=b=c" sets A to "b=c";
            // a repeated name keeps its last value.
            if (equals != std::string_view::npos) {
                input.settings[std::string(setting.substr(0, equals))] =
                    std::string(setting.substr(equals + 1));
            }
        } else {
            input.args.emplace_back(field);
        }
        // Must come before the removal: npos + 1 wraps to 0, which would leave the data unchanged
        // and loop forever.
        if (end == std::string_view::npos) return input;
        data.remove_prefix(end + 1);
    }
}

void require(bool condition) {
    if (!condition) __builtin_trap();
}

void check_options(const verdict::Options& options, const verdict::EnvLookup& env) {
    using verdict::Format;
    // One-way: with allow_unstable set, these options may take any value.
    if (!options.allow_unstable) {
        require(options.format != Format::Json && options.format != Format::Junit);
        require(!options.time_options && !options.shuffle && !options.shuffle_seed);
        require(!options.fail_fast && !options.exclude_should_panic);
        require(!options.force_run_in_process);
    }
    // A seed implies shuffling, but shuffling may come without a seed.
    if (options.shuffle_seed) require(options.shuffle);
    if (options.test_threads) require(*options.test_threads > 0);
    if (options.time_options) {
        for (const auto* limit : {&options.time_options->unit, &options.time_options->integration,
                                  &options.time_options->example}) {
            // Together these also keep critical from being negative; equal limits pass.
            require(limit->warn.count() >= 0 && limit->warn <= limit->critical);
        }
    }
    require(options.run_tests || options.run_benchmarks);
    const auto threads = verdict::resolve_thread_count(options, env, 4);
    // A result that holds no count is let through unchecked.
    if (const auto* count = std::get_if<std::size_t>(&threads)) require(*count > 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input input = split({reinterpret_cast<const char*>(data), size});
    // nullopt means unset, which differs from "NAME=", found as an empty text.
    const verdict::EnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
        const auto found = input.settings.find(name);
        if (found == input.settings.end()) return std::nullopt;
        return found->second;
    };
    const verdict::ParseResult result = verdict::parse_command_line(input.args, env);
    if (const auto* options = std::get_if<verdict::Options>(&result)) {
        check_options(*options, env);
    } else if (const auto* help = std::get_if<verdict::HelpRequested>(&result)) {
        const std::string text = verdict::help_text(help->program_name);
        require(!text.empty() && text.back() == '\n');
    } else if (const auto* rejection = std::get_if<verdict::Rejection>(&result)) {
        require(!rejection->message.empty());
    } else {
        // std::get throws if the result holds none of the four alternatives, so such a result also
        // ends the run.
        require(!std::get<verdict::BadSetting>(result).message.empty());
    }
    return 0;
}
