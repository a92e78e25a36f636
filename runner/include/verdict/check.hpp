#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// Checks for test bodies. A failed check marks its test failed and writes its
// failure report; the VERDICT_CHECK_... forms then end the test at once, the
// VERDICT_EXPECT_... forms let it go on to fail at its end. Either way the
// test's failure text is that of its first failed check.
//
// In a file built without exceptions a stopping check ends its test without
// unwinding: nothing the body holds is destroyed, and the throws checks are
// not declared.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "verdict/debug.hpp"
#include "verdict/source_position.hpp"

namespace verdict {

namespace detail {

// What a failed check throws to end its test. It derives from nothing, so
// `catch (const std::exception&)` in the code under test lets it pass; a
// `catch (...)` that swallows it changes nothing, as the test is already
// marked failed.
struct EndTest {};

}  // namespace detail

// Marks the current test failed, writes the failure report for `message` and
// ends the test.
[[noreturn]] void fail(SourcePosition where, std::string_view message);

// The same without unwinding: the test's thread ends where it stands, as
// when a check fails in a destructor. For files built without exceptions.
[[noreturn]] void fail_without_unwinding(SourcePosition where, std::string_view message);

// The same, but the test goes on (and fails at its end).
void fail_and_go_on(SourcePosition where, std::string_view message);

// Ends the current test as ignored, with `reason`; a test already marked
// failed stays failed.
[[noreturn]] void skip(SourcePosition where, std::string_view reason);

// Whether a failed check ends the test (unwinding or not) or lets it go on.
enum class Then : unsigned char { Stop, GoOn, StopWithoutUnwinding };

// The relations of the comparing checks and of decomposed conditions.
enum class Relation { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

namespace detail {

// The source text of a check's arguments, as the macro wrote them (commas
// and all); the library finds the operands in it when a check fails.
struct Texts {
    const char* arguments = nullptr;
};

// Where a check stands and what it says, from before its arguments are
// evaluated until it has run: an exception that escapes them is reported as
// the check's. Plain calls rather than an object with a destructor, so that
// a check adds no clean-up to its caller.
void enter_check(SourcePosition where, const char* text) noexcept;
void leave_check() noexcept;

// The failure paths of the checks, compiled once in the library: each builds
// its failure text from the printed values and fails with `then`.
void fail_with(Then then, SourcePosition where, std::string_view message);
[[noreturn]] void stop(Then then, SourcePosition where, std::string_view message);
[[noreturn]] void skip(Then then, SourcePosition where, std::string_view reason);
[[gnu::cold]] void fail_comparison(Then then, SourcePosition where, Relation relation, Shown left,
                                   Shown right, const std::optional<std::string_view>& message,
                                   Texts texts = {});
[[gnu::cold]] void fail_near(Then then, SourcePosition where, Shown left, Shown right,
                             Shown difference, Shown tolerance);

// A call of a lambda through a plain function, so that the code which
// catches what it throws is compiled once in the library. `inner` is where
// the compiler places a check written inside the expression: its start with
// g++, the end of the enclosing check's arguments with clang, which its
// report then replaces by the enclosing check's own position.
struct Evaluation {
    void (*evaluate)(void* context);
    void* context;
    SourcePosition inner;
};

// `function` lives to the end of the check's full expression, and so long
// is the result used.
template <class F>
[[nodiscard]] Evaluation evaluation(F&& function, SourcePosition inner) {
    using Function = std::remove_reference_t<F>;
    return {[](void* context) { (*static_cast<Function*>(context))(); }, &function, inner};
}

// How the expression of a throws check ended.
struct Thrown {
    enum class Kind { Nothing, Expected, Other };
    Kind kind = Kind::Nothing;
    // Expected: what() when the type has it; Other: the type thrown.
    std::string text;
};

// The type of the exception being handled, as the compiler spells it.
[[nodiscard]] std::string current_exception_type();

#if defined(__cpp_exceptions)
template <class E>
[[nodiscard]] Thrown thrown_as_expected(const E& error) {
    if constexpr (requires { std::string_view(error.what()); }) {
        decltype(auto) what = error.what();
        // A null what() reads as no text.
        if constexpr (std::is_convertible_v<decltype(what), const char*>) {
            if (what == nullptr) return {Thrown::Kind::Expected, {}};
        }
        return {Thrown::Kind::Expected, std::string(std::string_view(what))};
    } else {
        return {Thrown::Kind::Expected, {}};
    }
}

// What the exception being handled is to a check that expects an E: one
// function for each type checked for, not for each check.
template <class E>
[[nodiscard]] Thrown classify_current() {
    try {
        throw;
    } catch (const E& error) {
        return thrown_as_expected(error);
    } catch (...) {
        return {Thrown::Kind::Other, current_exception_type()};
    }
}

// Evaluates the expression of a throws check and fails unless it threw an
// exception that `classify` takes for the expected type (whose what() is
// `what`, when given). A failed check inside the expression passes through.
// The texts are C strings, as the macros' literals are.
void check_thrown(Then then, SourcePosition where, const char* expression, const char* type,
                  Evaluation evaluation, Thrown (*classify)());
void check_thrown(Then then, SourcePosition where, const char* expression, const char* type,
                  Evaluation evaluation, Thrown (*classify)(), std::string_view what);
#endif

}  // namespace detail

namespace detail {

// The integers std::cmp_equal takes: no bool, no character types.
template <class T>
concept StandardInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
    !std::is_same_v<T, char32_t>;

// A C string against a text: compared by content, never by address.
template <class A, class B>
concept ComparedAsTexts = (CString<A> || CString<B>)&&StringLike<A> && StringLike<B> &&
                          !std::is_null_pointer_v<A> && !std::is_null_pointer_v<B>;

template <class T>
[[nodiscard]] constexpr std::optional<std::string_view> text_of(const T& value) {
    if constexpr (CString<T>) {
        return c_string_text(value);
    } else {
        return std::string_view(value);
    }
}

template <class A, class B>
[[nodiscard]] constexpr bool equal(const A& a, const B& b) {
    if constexpr (StandardInteger<A> && StandardInteger<B>) {
        return std::cmp_equal(a, b);
    } else if constexpr (ComparedAsTexts<A, B>) {
        // A null pointer holds no text: it equals only another null pointer.
        return text_of(a) == text_of(b);
    } else {
        return a == b;
    }
}

// Integers compare by value whatever their types, as std::cmp_less does.
template <Relation relation, class A, class B>
[[nodiscard]] constexpr bool holds(const A& a, const B& b) {
    if constexpr (relation == Relation::Equal) {
        return equal(a, b);
    } else if constexpr (relation == Relation::NotEqual) {
        return !equal(a, b);
    } else if constexpr (StandardInteger<A> && StandardInteger<B>) {
        if constexpr (relation == Relation::Less) return std::cmp_less(a, b);
        if constexpr (relation == Relation::LessEqual) return std::cmp_less_equal(a, b);
        if constexpr (relation == Relation::Greater) return std::cmp_greater(a, b);
        if constexpr (relation == Relation::GreaterEqual) return std::cmp_greater_equal(a, b);
    } else {
        if constexpr (relation == Relation::Less) return a < b;
        if constexpr (relation == Relation::LessEqual) return a <= b;
        if constexpr (relation == Relation::Greater) return a > b;
        if constexpr (relation == Relation::GreaterEqual) return a >= b;
    }
}

}  // namespace detail

// The checks, with the position first as in every function of this header.
// Test authors use the macros below, which fill the position in.
//
// A comparing check is one function for each relation and pair of types, kept
// out of line: a check costs its caller one call, and the compiler optimises
// the comparison once rather than at every check.
// `texts` is the macro's argument text, from which an adopter's failure
// text names the operands.
template <Then then, Relation relation, class A, class B>
[[gnu::noinline]] void check_relation(SourcePosition where, detail::Texts texts, const A& left,
                                      const B& right) {
    if (!detail::holds<relation>(left, right))
        detail::fail_comparison(then, where, relation, detail::shown(left), detail::shown(right),
                                std::nullopt, texts);
}

template <Then then, Relation relation, class A, class B>
[[gnu::noinline]] void check_relation(SourcePosition where, detail::Texts texts, const A& left,
                                      const B& right, std::string_view message) {
    if (!detail::holds<relation>(left, right))
        detail::fail_comparison(then, where, relation, detail::shown(left), detail::shown(right),
                                message, texts);
}

template <Then then, Relation relation, class A, class B>
    requires(!std::is_same_v<A, detail::Texts>)
void check_relation(SourcePosition where, const A& left, const B& right) {
    check_relation<then, relation>(where, detail::Texts{}, left, right);
}

template <Then then, Relation relation, class A, class B>
    requires(!std::is_same_v<A, detail::Texts>)
void check_relation(SourcePosition where, const A& left, const B& right, std::string_view message) {
    check_relation<then, relation>(where, detail::Texts{}, left, right, message);
}

template <Then then = Then::Stop, class A, class B, class... Message>
void check_eq(SourcePosition where, const A& left, const B& right, const Message&... message) {
    check_relation<then, Relation::Equal>(where, left, right, message...);
}

template <Then then = Then::Stop, class A, class B, class... Message>
void check_ne(SourcePosition where, const A& left, const B& right, const Message&... message) {
    check_relation<then, Relation::NotEqual>(where, left, right, message...);
}

// A truth check without a message of its own: `message` is
// "assertion failed: " and the condition's source text.
template <Then then = Then::Stop>
void check(SourcePosition where, bool condition, std::string_view message) {
    if (!condition) detail::fail_with(then, where, message);
}

// A truth check with a message: the message is the whole failure text, and
// the condition's source text is not shown.
template <Then then = Then::Stop>
void check(SourcePosition where, bool condition, std::string_view, std::string_view message) {
    if (!condition) detail::fail_with(then, where, message);
}

template <class T>
concept Arithmetic = std::is_arithmetic_v<T>;

// Passes when |left - right| <= tolerance (never for NaN).
template <Then then = Then::Stop, Arithmetic A, Arithmetic B, Arithmetic T>
[[gnu::noinline]] void check_near(SourcePosition where, const A& left, const B& right,
                                  const T& tolerance) {
    using V = std::common_type_t<A, B, T>;
    const V a = static_cast<V>(left);
    const V b = static_cast<V>(right);
    const V difference = a > b ? static_cast<V>(a - b) : static_cast<V>(b - a);
    if (difference <= static_cast<V>(tolerance)) return;
    detail::fail_near(then, where, detail::shown(left), detail::shown(right),
                      detail::shown(difference), detail::shown(tolerance));
}

// The failure text of a required value that was absent.
inline constexpr std::string_view missing_value_text =
    "called `require` on an empty value: a value was required here";

// Required-value access: the value, or the end of the test at this position.
template <Then then = Then::Stop, class T>
T& require(SourcePosition where, std::optional<T>& value) {
    if (!value) detail::stop(then, where, missing_value_text);
    return *value;
}

template <Then then = Then::Stop, class T>
const T& require(SourcePosition where, const std::optional<T>& value) {
    if (!value) detail::stop(then, where, missing_value_text);
    return *value;
}

template <Then then = Then::Stop, class T>
T require(SourcePosition where, std::optional<T>&& value) {
    if (!value) detail::stop(then, where, missing_value_text);
    return std::move(*value);
}

template <Then then = Then::Stop, class T>
T& require(SourcePosition where, T* pointer) {
    if (pointer == nullptr) detail::stop(then, where, missing_value_text);
    return *pointer;
}

namespace detail {

// A check entered at its position: called with its arguments, which are
// evaluated after the call that entered it, it runs `Check` and leaves.
template <class Check>
struct Entered {
    SourcePosition where;

    template <class... Arguments>
    void operator()(Texts texts, const Arguments&... arguments) const {
        Check::run(where, texts, arguments...);
        leave_check();
    }
};

template <class Check>
[[nodiscard]] Entered<Check> enter(SourcePosition where, const char* text) noexcept {
    enter_check(where, text);
    return {where};
}

template <Then then, Relation relation>
struct RelationCheck {
    template <class... Arguments>
    static void run(SourcePosition where, Texts texts, const Arguments&... arguments) {
        check_relation<then, relation>(where, texts, arguments...);
    }
};

}  // namespace detail

}  // namespace verdict

#include "verdict/decompose.hpp"

// How a stopping check ends its test: by throwing where the file has
// exceptions, else without unwinding.
#if defined(__cpp_exceptions)
#define VERDICT_DETAIL_STOP ::verdict::Then::Stop
#else
#define VERDICT_DETAIL_STOP ::verdict::Then::StopWithoutUnwinding
#endif

// A check that names its own text for an exception escaping its arguments:
// it is entered at the macro's name, before the arguments that the detail
// macro named last takes are evaluated (the call it expands to comes after
// the one that enters). `...` is the check's type (see detail::Entered).
#define VERDICT_DETAIL_ENTER(macro_text, ...) \
    ::verdict::detail::enter<__VA_ARGS__>(VERDICT_HERE, macro_text
#define VERDICT_DETAIL_CHECKED(...) \
    "(" #__VA_ARGS__ ")")(::verdict::detail::Texts{#__VA_ARGS__}, __VA_ARGS__)
#define VERDICT_DETAIL_RELATION(macro_text, then, relation)                                     \
    VERDICT_DETAIL_ENTER(macro_text,                                                            \
                         ::verdict::detail::RelationCheck<then, ::verdict::Relation::relation>) \
    VERDICT_DETAIL_CHECKED

// VERDICT_CHECK_EQ(left, right) or VERDICT_CHECK_EQ(left, right, "message")
#define VERDICT_CHECK_EQ VERDICT_DETAIL_RELATION("VERDICT_CHECK_EQ", VERDICT_DETAIL_STOP, Equal)
#define VERDICT_CHECK_NE VERDICT_DETAIL_RELATION("VERDICT_CHECK_NE", VERDICT_DETAIL_STOP, NotEqual)
// VERDICT_CHECK(condition) or VERDICT_CHECK(condition, "message"): without a
// message the failure text is "assertion failed: " and the condition's text.
// A comparison shows its two sides under that text.
#define VERDICT_CHECK VERDICT_DETAIL_CONDITION("VERDICT_CHECK", VERDICT_DETAIL_STOP, true)
// VERDICT_CHECK_FALSE(condition[, "message"]): the condition does not hold.
#define VERDICT_CHECK_FALSE \
    VERDICT_DETAIL_CONDITION("VERDICT_CHECK_FALSE", VERDICT_DETAIL_STOP, false)
// The same checks going on after a failure: the test fails at its end.
#define VERDICT_EXPECT_EQ VERDICT_DETAIL_RELATION("VERDICT_EXPECT_EQ", ::verdict::Then::GoOn, Equal)
#define VERDICT_EXPECT_NE \
    VERDICT_DETAIL_RELATION("VERDICT_EXPECT_NE", ::verdict::Then::GoOn, NotEqual)
#define VERDICT_EXPECT VERDICT_DETAIL_CONDITION("VERDICT_EXPECT", ::verdict::Then::GoOn, true)
#define VERDICT_EXPECT_FALSE \
    VERDICT_DETAIL_CONDITION("VERDICT_EXPECT_FALSE", ::verdict::Then::GoOn, false)
// The rest of a call whose position the macro before it gave.
#define VERDICT_DETAIL_REST(...) __VA_ARGS__)
// VERDICT_CHECK_NEAR(left, right, tolerance): |left - right| <= tolerance.
#define VERDICT_CHECK_NEAR \
    ::verdict::check_near<VERDICT_DETAIL_STOP>(VERDICT_HERE, VERDICT_DETAIL_REST
#define VERDICT_EXPECT_NEAR \
    ::verdict::check_near<::verdict::Then::GoOn>(VERDICT_HERE, VERDICT_DETAIL_REST
#if defined(__cpp_exceptions)
// VERDICT_CHECK_THROWS(expression, Type): evaluating it throws a Type;
// VERDICT_CHECK_THROWS_WITH(expression, Type, "text") also checks what().
// The expression becomes a lambda the library calls, so that catching is
// compiled once there and once for each Type, never for each check.
#define VERDICT_DETAIL_THROWS(Type, what, ...)                                                \
    #__VA_ARGS__, #Type,                                                        \
        ::verdict::detail::evaluation([&] { static_cast<void>(__VA_ARGS__); }, VERDICT_HERE), \
        &::verdict::detail::classify_current<Type> what)
// The Type and text come last, after an expression that may hold commas
// inside braces: the arguments are counted (up to eight) to find them.
#define VERDICT_DETAIL_NTH(_1, _2, _3, _4, _5, _6, _7, _8, n, ...) n
#define VERDICT_DETAIL_COUNT(...) VERDICT_DETAIL_NTH(__VA_ARGS__, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define VERDICT_DETAIL_GLUE(a, b) a##b
#define VERDICT_DETAIL_PICK(prefix, n) VERDICT_DETAIL_GLUE(prefix, n)
#define VERDICT_DETAIL_TYPE_LAST2(a1, a2) VERDICT_DETAIL_THROWS(a2, , a1)
#define VERDICT_DETAIL_TYPE_LAST3(a1, a2, a3) VERDICT_DETAIL_THROWS(a3, , a1, a2)
#define VERDICT_DETAIL_TYPE_LAST4(a1, a2, a3, a4) VERDICT_DETAIL_THROWS(a4, , a1, a2, a3)
#define VERDICT_DETAIL_TYPE_LAST5(a1, a2, a3, a4, a5) VERDICT_DETAIL_THROWS(a5, , a1, a2, a3, a4)
#define VERDICT_DETAIL_TYPE_LAST6(a1, a2, a3, a4, a5, a6) \
    VERDICT_DETAIL_THROWS(a6, , a1, a2, a3, a4, a5)
#define VERDICT_DETAIL_TYPE_LAST7(a1, a2, a3, a4, a5, a6, a7) \
    VERDICT_DETAIL_THROWS(a7, , a1, a2, a3, a4, a5, a6)
#define VERDICT_DETAIL_TYPE_LAST8(a1, a2, a3, a4, a5, a6, a7, a8) \
    VERDICT_DETAIL_THROWS(a8, , a1, a2, a3, a4, a5, a6, a7)
#define VERDICT_DETAIL_TEXT_LAST3(a1, a2, a3) VERDICT_DETAIL_THROWS(a2, VERDICT_DETAIL_WITH(a3), a1)
#define VERDICT_DETAIL_TEXT_LAST4(a1, a2, a3, a4) \
    VERDICT_DETAIL_THROWS(a3, VERDICT_DETAIL_WITH(a4), a1, a2)
#define VERDICT_DETAIL_TEXT_LAST5(a1, a2, a3, a4, a5) \
    VERDICT_DETAIL_THROWS(a4, VERDICT_DETAIL_WITH(a5), a1, a2, a3)
#define VERDICT_DETAIL_TEXT_LAST6(a1, a2, a3, a4, a5, a6) \
    VERDICT_DETAIL_THROWS(a5, VERDICT_DETAIL_WITH(a6), a1, a2, a3, a4)
#define VERDICT_DETAIL_TEXT_LAST7(a1, a2, a3, a4, a5, a6, a7) \
    VERDICT_DETAIL_THROWS(a6, VERDICT_DETAIL_WITH(a7), a1, a2, a3, a4, a5)
#define VERDICT_DETAIL_TEXT_LAST8(a1, a2, a3, a4, a5, a6, a7, a8) \
    VERDICT_DETAIL_THROWS(a7, VERDICT_DETAIL_WITH(a8), a1, a2, a3, a4, a5, a6)
#define VERDICT_DETAIL_WITH(text) , text
#define VERDICT_DETAIL_TYPE_LAST(...) \
    VERDICT_DETAIL_PICK(VERDICT_DETAIL_TYPE_LAST, VERDICT_DETAIL_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define VERDICT_DETAIL_TEXT_LAST(...) \
    VERDICT_DETAIL_PICK(VERDICT_DETAIL_TEXT_LAST, VERDICT_DETAIL_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define VERDICT_DETAIL_THROWN(then) ::verdict::detail::check_thrown(then, VERDICT_HERE,
#define VERDICT_CHECK_THROWS VERDICT_DETAIL_THROWN(::verdict::Then::Stop) VERDICT_DETAIL_TYPE_LAST
#define VERDICT_EXPECT_THROWS VERDICT_DETAIL_THROWN(::verdict::Then::GoOn) VERDICT_DETAIL_TYPE_LAST
#define VERDICT_CHECK_THROWS_WITH \
    VERDICT_DETAIL_THROWN(::verdict::Then::Stop) VERDICT_DETAIL_TEXT_LAST
#define VERDICT_EXPECT_THROWS_WITH \
    VERDICT_DETAIL_THROWN(::verdict::Then::GoOn) VERDICT_DETAIL_TEXT_LAST
#endif
// One argument, commas and all, closing a call.
#define VERDICT_DETAIL_LAST_ARGUMENT(...) (__VA_ARGS__))
// VERDICT_REQUIRE(optional_or_pointer): the value, or the end of the test here.
#define VERDICT_REQUIRE \
    ::verdict::require<VERDICT_DETAIL_STOP>(VERDICT_HERE, VERDICT_DETAIL_LAST_ARGUMENT
// VERDICT_FAIL("message"): ends the test here.
#define VERDICT_FAIL \
    ::verdict::detail::stop(VERDICT_DETAIL_STOP, VERDICT_HERE, VERDICT_DETAIL_LAST_ARGUMENT
// VERDICT_SKIP("reason"): ends the test here as ignored, with that reason.
#define VERDICT_SKIP \
    ::verdict::detail::skip(VERDICT_DETAIL_STOP, VERDICT_HERE, VERDICT_DETAIL_LAST_ARGUMENT

#endif  // VERDICT_CXX20
