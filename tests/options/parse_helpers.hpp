/*
 * Lets tests parse a command line against a made-up environment and take the expected alternative
 * out of the result. The parse overloads and unlocked_env prepare the input; the helpers after
 * them unpack the outcome. On another alternative they record a non-fatal failure, worded by
 * describe, and return an empty value, so the test goes on and its later checks may fail too.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fake_env.hpp"
#include "options/command_line.hpp"

namespace verdict::testing {

// Parses "prog" followed by `args`.
[[nodiscard]] inline ParseResult parse(std::vector<std::string> args, const EnvLookup& env) {
    args.insert(args.begin(), "prog");
    return parse_command_line(args, env);
}

[[nodiscard]] inline ParseResult parse(std::vector<std::string> args) {
    return parse(std::move(args), fake_env({}));
}

// The environment that lets -Z unstable-options through.
[[nodiscard]] inline EnvLookup unlocked_env(
    std::map<std::string, std::string, std::less<>> settings = {}) {
    // emplace leaves an existing key alone, so a caller's own VERDICT_UNSTABLE wins over this one.
    settings.emplace("VERDICT_UNSTABLE", "1");
    return fake_env(std::move(settings));
}

[[nodiscard]] inline std::string describe(const ParseResult& result) {
    // There is no catch-all overload, so a new, unrelated alternative in ParseResult stops the
    // build here until it gets one.
    struct Describe {
        std::string operator()(const Options&) const { return "options"; }
        std::string operator()(const HelpRequested& h) const {
            return "help for " + h.program_name;
        }
        std::string operator()(const Rejection& r) const { return "rejection: " + r.message; }
        std::string operator()(const BadSetting& b) const { return "bad setting: " + b.message; }
    };
    return std::visit(Describe{}, result);
}

[[nodiscard]] inline Options options_of(const ParseResult& result) {
    const auto* options = std::get_if<Options>(&result);
    if (options == nullptr) {
        ADD_FAILURE() << "expected options, got " << describe(result);
        return {};
    }
    return *options;
}

// The message of a rejection or of a bad setting; reports anything else.
template <typename Refusal>
[[nodiscard]] std::string message_of(const ParseResult& result) {
    const auto* refusal = std::get_if<Refusal>(&result);
    if (refusal == nullptr) {
        ADD_FAILURE() << "expected a refusal, got " << describe(result);
        return {};
    }
    return refusal->message;
}

[[nodiscard]] inline std::string rejection_of(const ParseResult& result) {
    return message_of<Rejection>(result);
}

[[nodiscard]] inline std::string bad_setting_of(const ParseResult& result) {
    return message_of<BadSetting>(result);
}

}  // namespace verdict::testing
