#pragma once

// How a value is written in the failure text of a check. `Debug<T>` is the
// one customisation point: specialise it for your own types, or give an
// enumeration a `debug_name(E)` found by argument-dependent lookup.

#include <charconv>
#include <concepts>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace verdict {

// Appends `text` between double quotes, escaped so that it stays on one line
// and every character that is not printable is visible.
void write_quoted(std::string& out, std::string_view text);

template <class T, class Enable = void>
struct Debug;

template <class T>
concept Debuggable = requires(std::string& out, const T& value) {
    Debug<T>::format(out, value);
};

template <Debuggable T>
void write_debug(std::string& out, const T& value) {
    Debug<T>::format(out, value);
}

template <Debuggable T>
[[nodiscard]] std::string debug_string(const T& value) {
    std::string out;
    write_debug(out, value);
    return out;
}

template <class T>
concept StringLike = std::is_convertible_v<const T&, std::string_view>;

template <StringLike T>
struct Debug<T> {
    static void format(std::string& out, const T& value) {
        write_quoted(out, std::string_view(value));
    }
};

template <>
struct Debug<bool> {
    static void format(std::string& out, bool value) { out += value ? "true" : "false"; }
};

template <class T>
requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>) struct Debug<T> {
    static void format(std::string& out, T value) {
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, end);
    }
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { debug_name(e) } -> std::convertible_to<std::string_view>;
};

template <NamedEnum E>
struct Debug<E> {
    static void format(std::string& out, E value) { out += std::string_view(debug_name(value)); }
};

template <Debuggable T>
struct Debug<std::optional<T>> {
    static void format(std::string& out, const std::optional<T>& value) {
        if (!value) {
            out += "None";
            return;
        }
        out += "Some(";
        write_debug(out, *value);
        out += ')';
    }
};

template <>
struct Debug<std::nullopt_t> {
    static void format(std::string& out, std::nullopt_t) { out += "None"; }
};

template <class R>
concept DebugRange = std::ranges::input_range<const R> && !StringLike<R> &&
                     Debuggable<std::remove_cvref_t<std::ranges::range_reference_t<const R>>>;

template <DebugRange R>
struct Debug<R> {
    static void format(std::string& out, const R& range) {
        out += '[';
        bool first = true;
        for (const auto& element : range) {
            if (!first) out += ", ";
            first = false;
            write_debug(out, element);
        }
        out += ']';
    }
};

template <Debuggable A, Debuggable B>
struct Debug<std::pair<A, B>> {
    static void format(std::string& out, const std::pair<A, B>& value) {
        out += '(';
        write_debug(out, value.first);
        out += ", ";
        write_debug(out, value.second);
        out += ')';
    }
};

}  // namespace verdict
