/*
 * Splits the raw argument list into a program name, filters and per-option values, without judging
 * any value. parse_arguments walks the list through one Cursor and hands each option to the long
 * or the short parser, which may pull the following argument from that same cursor as its value.
 * Both parsers store what they find through record, so repeats are caught in one place. A
 * Rejection from any of them ends the walk at once.
 */
#include "options/arguments.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "text/utf8.hpp"

namespace verdict {
namespace {

// Hands out the arguments after the program name, one at a time; an option
// that needs a value takes the next one from here too.
struct Cursor {
    std::span<const std::string> args;
    // Starts past the program name; with an empty list, 1 is already beyond the end and take gives
    // nothing.
    std::size_t next = 1;

    [[nodiscard]] std::optional<std::string> take() {
        if (next >= args.size()) return std::nullopt;
        return args[next++];
    }
};

[[nodiscard]] Rejection unrecognized(std::string_view name) {
    return {"Unrecognized option: '" + std::string(name) + "'"};
}

[[nodiscard]] Rejection missing_value(std::string_view name) {
    return {"Argument to option '" + std::string(name) + "' missing"};
}

[[nodiscard]] Rejection unexpected_value(std::string_view name) {
    return {"Option '" + std::string(name) + "' does not take an argument"};
}

[[nodiscard]] std::optional<Rejection> record(ParsedArguments& parsed, const OptionInfo& option,
                                              std::string value) {
    // A flag is stored as an empty string, so the length of its list, not its content, tells that
    // it was given.
    auto& occurrences = parsed.occurrences[static_cast<std::size_t>(option.id)];
    if (!option.repeatable && !occurrences.empty()) {
        return Rejection{"Option '" + option.display_name() + "' given more than once"};
    }
    occurrences.push_back(std::move(value));
    return std::nullopt;
}

[[nodiscard]] std::optional<Rejection> parse_long(std::string_view arg, Cursor& cursor,
                                                  ParsedArguments& parsed) {
    const std::string_view body = arg.substr(2);
    const std::size_t equals = body.find('=');
    const bool inline_value = equals != std::string_view::npos;
    // With no '=' the count is npos and the whole body is the name. "--format=json" gives "format"
    // and "json"; "--format=" gives an empty value, which counts as given and not as missing.
    const std::string_view name = body.substr(0, equals);
    const OptionInfo* option = find_long_option(name);
    if (option == nullptr) return unrecognized(name);
    if (!option->takes_value()) {
        if (inline_value) return unexpected_value(name);
        return record(parsed, *option, {});
    }
    if (inline_value) return record(parsed, *option, std::string(body.substr(equals + 1)));
    // The next argument is taken whatever it looks like: in "--test-threads --list" the value is
    // "--list", and no listing is asked for.
    std::optional<std::string> value = cursor.take();
    if (!value) return missing_value(name);
    return record(parsed, *option, std::move(*value));
}

// "-qh" holds two flags; in "-Zunstable-options" the rest of the cluster is
// the value of the letter that takes one.
[[nodiscard]] std::optional<Rejection> parse_short_cluster(std::string_view arg, Cursor& cursor,
                                                           ParsedArguments& parsed) {
    std::string_view letters = arg.substr(1);
    while (!letters.empty()) {
        // An unknown letter is quoted whole, even when it takes several bytes.
        const std::size_t length = std::max<std::size_t>(1, utf8::decode_at(letters, 0).length);
        const std::string_view letter = letters.substr(0, length);
        letters.remove_prefix(length);
        const OptionInfo* option = length == 1 ? find_short_option(letter.front()) : nullptr;
        if (option == nullptr) return unrecognized(letter);
        if (!option->takes_value()) {
            if (auto failure = record(parsed, *option, {})) return failure;
            continue;
        }
        if (!letters.empty()) return record(parsed, *option, std::string(letters));
        std::optional<std::string> value = cursor.take();
        if (!value) return missing_value(letter);
        return record(parsed, *option, std::move(*value));
    }
    return std::nullopt;
}

// The empty test comes first because front() needs at least one character. A lone "-" counts as
// free, so a short cluster has at least one letter.
[[nodiscard]] bool is_free_argument(std::string_view arg) {
    return arg.empty() || arg == "-" || arg.front() != '-';
}

}  // namespace

std::variant<ParsedArguments, Rejection> parse_arguments(std::span<const std::string> args) {
    ParsedArguments parsed;
    if (!args.empty()) parsed.program_name = args.front();
    Cursor cursor{args};
    bool options_ended = false;
    while (std::optional<std::string> arg = cursor.take()) {
        if (options_ended || is_free_argument(*arg)) {
            parsed.filters.push_back(std::move(*arg));
            continue;
        }
        // Must be tested before the "--" prefix, or it would be looked up as a long option with an
        // empty name. A second "--" becomes a filter.
        if (*arg == "--") {
            options_ended = true;
            continue;
        }
        const bool is_long = arg->starts_with("--");
        auto failure =
            is_long ? parse_long(*arg, cursor, parsed) : parse_short_cluster(*arg, cursor, parsed);
        if (failure) return *std::move(failure);
    }
    return parsed;
}

}  // namespace verdict
