// The load suite: load_plan.hpp's ten thousand tests, built at start from a
// table rather than declared one by one, and run by the real runner.

#include <array>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "load_plan.hpp"
#include "verdict/main.hpp"
#include "verdict/test.hpp"

namespace {

using verdict::BodyResult;

int sum(int a, int b) {
    return a + b;
}

// The helper returns void, so a failed check cannot travel back as a BodyResult. The failure has
// to leave through the call itself, or helper_check_fails would go on to report success.
void expect_non_negative(int value) {
    VERDICT_CHECK(value >= 0, "the helper saw a negative value");
}

// Writes the raw pattern, ill-formed bytes included: 32 bytes times 48,000 repeats is 1,536,000
// bytes from each loud test.
void print_loud(std::ostream& out) {
    for (std::size_t i = 0; i < load::loud_repeats; ++i) out << load::loud_pattern;
}

BodyResult passes() {
    return BodyResult::success();
}

BodyResult check_fails() {
    // The plan expects "left: 5" and "right: 4" in the report, so the operand order matters as
    // much as the wrong sum.
    VERDICT_CHECK_EQ(sum(2, 3), 4, "the sum drifted");
    return BodyResult::success();
}

BodyResult returns_failure() {
    return BodyResult::failed("the body returned a failure");
}

BodyResult throws_exception() {
    throw std::runtime_error("a standard exception escaped the test");
}

BodyResult throws_int() {
    // An int has no message to show; the plan looks for the type name `int` in the report, not for
    // the value 7.
    throw 7;
}

BodyResult helper_check_fails() {
    expect_non_negative(-1);
    return BodyResult::success();
}

BodyResult fails_on_purpose() {
    VERDICT_FAIL("failing on purpose, as expected");
}

BodyResult fails_for_another_reason() {
    VERDICT_FAIL("the network is down");
}

BodyResult loud_pass() {
    print_loud(std::cout);
    return BodyResult::success();
}

// The checker expects the run's own stderr to be empty, so this output must be captured just as
// stdout is.
BodyResult loud_stderr_pass() {
    print_loud(std::cerr);
    return BodyResult::success();
}

BodyResult loud_fail() {
    // Printing comes before the failure because the checker expects the loud text first in the
    // section and the panic report right after it.
    print_loud(std::cout);
    VERDICT_FAIL("the loud test failed");
}

// How the tests of one kind of load::kinds are made, in the same order.
struct Maker {
    verdict::TestFn body;
    verdict::Attributes attributes;
    verdict::SourcePosition where;
};

// The array's size follows load::kinds but nothing checks the order: two swapped rows would run
// one kind's body under another kind's name. The expected failure texts make the outcomes differ:
// "on purpose" occurs in the message of fails_on_purpose, while "disk full" does not occur in "the
// network is down".
const std::array<Maker, load::kinds.size()> makers{{
    {&passes, {}, VERDICT_HERE},
    {&check_fails, {}, VERDICT_HERE},
    {&returns_failure, {}, VERDICT_HERE},
    {&throws_exception, {}, VERDICT_HERE},
    {&throws_int, {}, VERDICT_HERE},
    {&helper_check_fails, {}, VERDICT_HERE},
    {&fails_on_purpose, verdict::should_panic("on purpose"), VERDICT_HERE},
    {&passes, verdict::should_panic(), VERDICT_HERE},
    {&fails_for_another_reason, verdict::should_panic("disk full"), VERDICT_HERE},
    {&passes, verdict::ignore(), VERDICT_HERE},
    {&loud_pass, {}, VERDICT_HERE},
    {&loud_stderr_pass, {}, VERDICT_HERE},
    {&loud_fail, {}, VERDICT_HERE},
}};

// The kind of each position, scattered by a fixed permutation so that
// failures and loud tests land among the passing ones.
std::vector<std::size_t> scattered_kinds() {
    std::vector<std::size_t> order;
    order.reserve(load::test_count);
    for (std::size_t kind = 0; kind < load::kinds.size(); ++kind) {
        order.insert(order.end(), load::kinds[kind].count, kind);
    }
    // The seed is fixed because a test's name includes its position. The checker lists and runs
    // the suite in separate processes, and the names must agree between them.
    std::uint64_t state = 0x5eed;
    for (std::size_t i = order.size(); i > 1; --i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // A Fisher-Yates step: the state wraps modulo 2^64, its top 31 bits are reduced modulo i,
        // and the chosen index is thus between 0 and i - 1.
        std::swap(order[i - 1], order[(state >> 33) % i]);
    }
    return order;
}

std::string name_of(std::string_view prefix, std::size_t position) {
    std::string digits = std::to_string(position);
    // Pads to five digits, so 42 becomes "00042". The subtraction is unsigned, so a position must
    // not exceed 99,999; the plan's positions end at 9,999.
    digits.insert(0, 5 - digits.size(), '0');
    return std::string(prefix) + "_" + digits;
}

verdict::TestDescriptor describe(std::string_view name, const Maker& maker, bool with_message) {
    verdict::TestDescriptor test{
        .name = name,
        .ignore = maker.attributes.ignore,
        .ignore_message = std::nullopt,
        .source_path = maker.where.file,
        .start_line = maker.where.line,
        .start_col = maker.where.column,
        .end_line = maker.where.line,
        .end_col = maker.where.column,
        .expected_failure = maker.attributes.expected_failure,
        .test_kind = verdict::TestKind::Unit,
        .body = maker.body,
    };
    // Every other ignored test says why.
    if (test.ignore && with_message) test.ignore_message = "too slow for every run";
    return test;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::size_t> order = scattered_kinds();
    // The descriptors view these names, so the list never reallocates.
    std::vector<std::string> names;
    names.reserve(order.size());
    std::vector<verdict::TestDescriptor> tests;
    tests.reserve(order.size());
    for (std::size_t position = 0; position < order.size(); ++position) {
        const std::size_t kind = order[position];
        // The position, not a count within the kind, goes into the name, which makes each name
        // unique across the suite.
        names.push_back(name_of(load::kinds[kind].prefix, position));
        tests.push_back(describe(names.back(), makers[kind], position % 2 == 0));
    }
    verdict::test_main(std::vector<std::string>(argv, argv + argc), std::move(tests), std::nullopt);
}
