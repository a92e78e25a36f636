#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// How a value is written in the failure text of a check. `Debug<T>` is the
// one customisation point: specialise it for your own types, or give an
// enumeration a `debug_name(E)` found by argument-dependent lookup. A class
// with an `operator<<` to std::ostream prints through it when it has no
// other form; this header only declares std::ostream, so checks stay cheap to
// compile.

#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "verdict/range.hpp"

namespace verdict {

// Appends `text` between double quotes, escaped so that it stays on one line
// and every character that is not printable is visible.
void write_quoted(std::string& out, std::string_view text);

// Appends `c` between single quotes, escaped as in texts (a single quote is
// escaped, a double quote is not; a byte beyond ASCII is written "\\x" and
// two hexadecimal digits).
void write_quoted_char(std::string& out, char c);

// The shortest form that reads back to the same value; a whole number keeps
// a ".0" so that it reads as floating point.
void write_floating(std::string& out, float value);
void write_floating(std::string& out, double value);
void write_floating(std::string& out, long double value);

// "0x" and the address in hexadecimal, or "nullptr".
void write_pointer(std::string& out, const void* pointer);

// The integer in decimal.
void write_integer(std::string& out, long long value);
void write_integer(std::string& out, unsigned long long value);

// Appends what `put` writes to a string stream.
void write_streamed(std::string& out, void (*put)(std::ostream&, const void*), const void* value);

namespace detail {

// The name of T as the compiler spells it.
template <class T>
[[nodiscard]] constexpr std::string_view type_name() {
    std::string_view name = __PRETTY_FUNCTION__;
#if defined(__clang__)
    name.remove_prefix(name.find("T = ") + 4);
    return name.substr(0, name.rfind(']'));
#else
    name.remove_prefix(name.find("T = ") + 4);
    return name.substr(0, name.find_first_of(";]"));
#endif
}

}  // namespace detail

template <class T, class Enable = void>
struct Debug;

template <class T>
concept Debuggable = requires(std::string& out, const T& value) { Debug<T>::format(out, value); };

template <Debuggable T>
void write_debug(std::string& out, const T& value) {
    Debug<T>::format(out, value);
}

template <class T>
concept StringLike = std::is_convertible_v<const T&, std::string_view>;

// A character pointer or array: a C string, which a pointer may not hold.
template <class T>
concept CString = std::is_pointer_v<std::decay_t<T>> &&
                  std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>, char>;

// The text of a C string, or nothing for a null pointer. An array ends at its
// first null character or at its end, whichever comes first.
template <CString T>
[[nodiscard]] constexpr std::optional<std::string_view> c_string_text(const T& value) {
    if constexpr (std::is_array_v<T>) {
        const std::size_t size = std::extent_v<T>;
        std::size_t length = 0;
        while (length < size && value[length] != '\0') ++length;
        return std::string_view(value, length);
    } else {
        if (value == nullptr) return std::nullopt;
        return std::string_view(value);
    }
}

template <class T>
    requires(StringLike<T> && !CString<T>)
struct Debug<T> {
    static void format(std::string& out, const T& value) {
        write_quoted(out, std::string_view(value));
    }
};

// A null C string prints as the null pointer it is.
template <CString T>
struct Debug<T> {
    static void format(std::string& out, const T& value) {
        if (const auto text = c_string_text(value)) {
            write_quoted(out, *text);
        } else {
            out += "nullptr";
        }
    }
};

template <>
struct Debug<bool> {
    static void format(std::string& out, bool value) { out += value ? "true" : "false"; }
};

template <>
struct Debug<char> {
    static void format(std::string& out, char value) { write_quoted_char(out, value); }
};

template <>
struct Debug<std::nullptr_t> {
    static void format(std::string& out, std::nullptr_t) { out += "nullptr"; }
};

template <std::floating_point T>
struct Debug<T> {
    static void format(std::string& out, T value) { write_floating(out, value); }
};

template <class T>
    requires(std::is_pointer_v<T> && !CString<T>)
struct Debug<T> {
    static void format(std::string& out, T value) {
        write_pointer(out, reinterpret_cast<const void*>(value));
    }
};

template <class T>
    requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
struct Debug<T> {
    static void format(std::string& out, T value) {
        if constexpr (std::is_signed_v<T>) {
            write_integer(out, static_cast<long long>(value));
        } else {
            write_integer(out, static_cast<unsigned long long>(value));
        }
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

// An enumeration without a name form: "Type(number)".
template <class E>
    requires(std::is_enum_v<E> && !NamedEnum<E>)
struct Debug<E> {
    static void format(std::string& out, E value) {
        out += detail::type_name<E>();
        out += '(';
        write_debug(out, static_cast<std::underlying_type_t<E>>(value));
        out += ')';
    }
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
concept Iterable = requires(const R& range) { std::begin(range) != std::end(range); };

// A range whose elements are of its own type, as a path's parts are paths:
// asking whether its elements print would ask the same question again.
template <class R>
concept SelfRange = Iterable<R> && std::same_as<detail::ElementOf<R>, R>;

template <class R>
concept DebugRange =
    !StringLike<R> && Iterable<R> && !SelfRange<R> && Debuggable<detail::ElementOf<R>>;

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

namespace detail {

template <class Tuple, std::size_t... I>
void write_elements(std::string& out, const Tuple& value, std::index_sequence<I...>) {
    out += '(';
    ((out += I == 0 ? "" : ", ", write_debug(out, std::get<I>(value))), ...);
    out += ')';
}

}  // namespace detail

template <Debuggable A, Debuggable B>
struct Debug<std::pair<A, B>> {
    static void format(std::string& out, const std::pair<A, B>& value) {
        detail::write_elements(out, value, std::index_sequence<0, 1>{});
    }
};

template <Debuggable... T>
struct Debug<std::tuple<T...>> {
    static void format(std::string& out, const std::tuple<T...>& value) {
        detail::write_elements(out, value, std::index_sequence_for<T...>{});
    }
};

// The alternative it holds.
template <Debuggable... T>
struct Debug<std::variant<T...>> {
    static void format(std::string& out, const std::variant<T...>& value) {
        if (value.valueless_by_exception()) {
            out += "valueless";
            return;
        }
        std::visit([&out](const auto& held) { write_debug(out, held); }, value);
    }
};

template <>
struct Debug<std::monostate> {
    static void format(std::string& out, std::monostate) { out += "monostate"; }
};

template <class T>
concept Streamable = requires(std::ostream& stream, const T& value) { stream << value; };

// A path: a range of parts that are paths, with a text form. Found by its
// shape, so that this header need not include <filesystem>.
template <class T>
concept PathLike = SelfRange<T> && !StringLike<T> && requires(const T& path) {
    { path.string() } -> std::convertible_to<std::string_view>;
};

template <PathLike T>
struct Debug<T> {
    static void format(std::string& out, const T& path) { write_quoted(out, path.string()); }
};

// The last resort: a class that has an operator<< and no other form.
template <class T>
    requires(std::is_class_v<T> && !StringLike<T> && !DebugRange<T> && !PathLike<T> &&
             Streamable<T>)
struct Debug<T> {
    static void format(std::string& out, const T& value) {
        write_streamed(
            out,
            [](std::ostream& stream, const void* held) { stream << *static_cast<const T*>(held); },
            &value);
    }
};

namespace detail {

// A value and the function that prints it. Failure paths take values in this
// form, so that the text around them is built once, in the library, rather
// than for every pair of types a check compares.
struct Shown {
    const void* value;
    void (*print)(std::string& out, const void* value);
};

template <class T>
void print_shown(std::string& out, const void* value) {
    write_debug(out, *static_cast<const T*>(value));
}

// Writes what stands for a value of `type` that has no printed form.
void write_unprintable(std::string& out, std::string_view type);

template <class T>
void print_unprintable(std::string& out, const void*) {
    write_unprintable(out, type_name<T>());
}

// A value of a check that must print it: one without a printed form is a
// compile-time error that says what to add.
template <class T>
[[nodiscard]] Shown shown(const T& value) {
    static_assert(Debuggable<T>,
                  "verdict: this type has no printed form for failure texts; give it an "
                  "operator<< to std::ostream, give an enumeration a debug_name(E) function in its "
                  "namespace, or specialise verdict::Debug<T> with a static format(std::string&, "
                  "const T&)");
    if constexpr (Debuggable<T>) {
        return {&value, &print_shown<T>};
    } else {
        return {&value, &print_unprintable<T>};
    }
}

// A side of a decomposed condition: a type without a printed form shows its
// name, so that `it == end` on iterators still checks.
template <class T>
[[nodiscard]] Shown side(const T& value) {
    if constexpr (Debuggable<T>) {
        return {&value, &print_shown<T>};
    } else {
        return {&value, &print_unprintable<T>};
    }
}

}  // namespace detail

// The printed form of a value, or one readable error when it has none.
template <class T>
[[nodiscard]] std::string debug_string(const T& value) {
    std::string out;
    const detail::Shown form = detail::shown(value);
    form.print(out, form.value);
    return out;
}

}  // namespace verdict

#endif  // VERDICT_CXX20
