#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// Typed tests: one body over a list of types; inside it, `T` is the type.
//
//   VERDICT_TYPED_TEST(name, verdict::types<A, B>) { ... T ... }
//       tests name::A and name::B
//   VERDICT_TYPED_FIXTURE_TEST(name, Fixture, verdict::types<A, B>) { ... }
//       the body a member of a class derived from Fixture<T> (reach its
//       members through `this->`), built afresh for each test
//
// A type-parameterised group: tests written once, instantiated later (in
// the same file, or in a file that includes them) for a list of types:
//
//   VERDICT_TYPED_GROUP(group);                    or (group, Fixture)
//   VERDICT_TYPED_GROUP_TEST(name, group) { ... T ... }
//   VERDICT_INSTANTIATE_TYPED_GROUP(prefix, group, verdict::types<A, B>);
//       tests prefix::name::A and prefix::name::B
//
// A type's part of the name is its name as the compiler spells it (without
// an unnamed namespace), made a name by verdict::test_label: `long` gives
// long_int, `std::vector<int>` std_vector_int.

#include <cstddef>
#include <string_view>
#include <utility>

#include "verdict/test.hpp"

namespace verdict {

template <class... T>
struct types {};

namespace detail {

// The fixture of a typed test that names none.
template <class T>
struct NoFixture {};

template <template <class> class Test, class... T>
bool register_typed(TestDescriptor test, types<T...>) noexcept {
    ((test.body = TestFn{&run_body_with_fixture<Test<T>>},
      register_typed_test(test, {}, type_name<T>())),
     ...);
    return true;
}

// The instance of a group's test at place I for the type T, when a test
// stands at that place.
template <class Group, int I, class T>
void instantiate_member(std::string_view prefix) {
    using Member = typename Group::template member<I, T>;
    if constexpr (Member::present) {
        TestDescriptor test = Member::describe();
        test.body = TestFn{&run_body_with_fixture<Member>};
        register_typed_test(test, prefix, type_name<T>());
    }
}

template <class Group, int I, class... T>
void instantiate_place(std::string_view prefix) {
    (instantiate_member<Group, I, T>(prefix), ...);
}

template <class Group, class... T, int... I>
bool instantiate_group(std::string_view prefix, types<T...>, std::integer_sequence<int, I...>) {
    (instantiate_place<Group, I, T...>(prefix), ...);
    return true;
}

}  // namespace detail

}  // namespace verdict

#define VERDICT_DETAIL_TYPED(macro, name, Fixture, ...)                          \
    name##_verdict_place{};                                                      \
    namespace {                                                                  \
    template <class T>                                                           \
    struct name##_typed final : Fixture<T> {                                     \
        static constexpr std::string_view verdict_fixture = #Fixture;            \
        void verdict_body();                                                     \
    };                                                                           \
    }                                                                            \
    [[maybe_unused]] static const bool name##_registered =                       \
        ::verdict::detail::register_typed<name##_typed>(                         \
            ::verdict::detail::describe(                                         \
                #name, macro, VERDICT_DETAIL_PLACE_IN(name##_verdict_place),     \
                ::verdict::Attributes{}, ::verdict::TestKind::VERDICT_TEST_KIND, \
                ::verdict::TestFn{}),                                            \
            __VA_ARGS__{});                                                      \
    template <class T>                                                           \
    VERDICT_DETAIL_BODY void name##_typed<T>::verdict_body()

#define VERDICT_TYPED_TEST VERDICT_DETAIL_PLACE VERDICT_DETAIL_TYPED_TEST
#define VERDICT_DETAIL_TYPED_TEST(name, ...) \
    VERDICT_DETAIL_TYPED("VERDICT_TYPED_TEST", name, ::verdict::detail::NoFixture, __VA_ARGS__)
#define VERDICT_TYPED_FIXTURE_TEST VERDICT_DETAIL_PLACE VERDICT_DETAIL_TYPED_FIXTURE_TEST
#define VERDICT_DETAIL_TYPED_FIXTURE_TEST(name, Fixture, ...) \
    VERDICT_DETAIL_TYPED("VERDICT_TYPED_FIXTURE_TEST", name, Fixture, __VA_ARGS__)

#define VERDICT_DETAIL_SECOND(first, second, ...) second

// A group counts the places of its tests from here; other uses of
// __COUNTER__ between them leave places that hold no test.
#define VERDICT_TYPED_GROUP(group, ...)                                                          \
    namespace {                                                                                  \
    struct group##_group {                                                                       \
        static constexpr int first = __COUNTER__;                                                \
        template <class T>                                                                       \
        using fixture =                                                                          \
            VERDICT_DETAIL_SECOND(, __VA_OPT__(__VA_ARGS__, )::verdict::detail::NoFixture, )<T>; \
        template <int I, class T>                                                                \
        struct member {                                                                          \
            static constexpr bool present = false;                                               \
        };                                                                                       \
    };                                                                                           \
    }                                                                                            \
    static_assert(true)

#define VERDICT_TYPED_GROUP_TEST VERDICT_DETAIL_PLACE VERDICT_DETAIL_TYPED_GROUP_TEST
#define VERDICT_DETAIL_TYPED_GROUP_TEST(name, group)    \
    group##_##name##_verdict_place{};                   \
    VERDICT_DETAIL_GROUP_TEST(name, group, __COUNTER__, \
                              VERDICT_DETAIL_PLACE_IN(group##_##name##_verdict_place))
#define VERDICT_DETAIL_GROUP_TEST(name, group, place, where)                       \
    template <class T>                                                             \
    struct group##_group::member<place - group##_group::first - 1, T> final        \
        : group##_group::fixture<T> {                                              \
        static constexpr bool present = true;                                      \
        static constexpr std::string_view verdict_fixture = #group;                \
        static constexpr ::verdict::TestDescriptor describe() {                    \
            return ::verdict::detail::describe(                                    \
                #name, "VERDICT_TYPED_GROUP_TEST", where, ::verdict::Attributes{}, \
                ::verdict::TestKind::VERDICT_TEST_KIND, ::verdict::TestFn{});      \
        }                                                                          \
        void verdict_body();                                                       \
    };                                                                             \
    template <class T>                                                             \
    VERDICT_DETAIL_BODY void                                                       \
        group##_group::member<place - group##_group::first - 1, T>::verdict_body()

#define VERDICT_INSTANTIATE_TYPED_GROUP(prefix, group, ...)              \
    [[maybe_unused]] static const bool prefix##_##group##_instantiated = \
        ::verdict::detail::instantiate_group<group##_group>(             \
            #prefix, __VA_ARGS__{},                                      \
            std::make_integer_sequence<int, __COUNTER__ - group##_group::first>{})

#endif  // VERDICT_CXX20
