// Typed tests: one body over a list of types, and a group of tests written
// once and instantiated for a list of types.

#include <cstdint>
#include <deque>
#include <list>
#include <vector>

#include "verdict/typed.hpp"

// The tests starts_empty::std_vector_int and starts_empty::std_deque_int.
VERDICT_TYPED_TEST(starts_empty, verdict::types<std::vector<int>, std::deque<int>>) {
    const T container;
    VERDICT_CHECK(container.empty());
}

// With a fixture template: its members are reached through `this->`.
template <class Number>
struct Sample {
    Number value = 40;
};

VERDICT_TYPED_FIXTURE_TEST(adds_two, Sample, verdict::types<int, std::int64_t, double>) {
    VERDICT_CHECK(this->value + 2 == T{42});
}

// A group: its tests first, then instantiations for lists of types.
VERDICT_TYPED_GROUP(containers);

VERDICT_TYPED_GROUP_TEST(grows_by_one, containers) {
    T container;
    container.push_back(7);
    VERDICT_CHECK_EQ(container.size(), std::size_t{1});
}

VERDICT_TYPED_GROUP_TEST(keeps_the_value, containers) {
    T container;
    container.push_back(7);
    VERDICT_CHECK_EQ(container.front(), 7);
}

// The tests sequences::grows_by_one::std___cxx11_list_int and sequences::keeps_the_value::...
VERDICT_INSTANTIATE_TYPED_GROUP(sequences, containers, verdict::types<std::list<int>>);
