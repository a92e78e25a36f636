// Checks in a file built with -fno-exceptions -fno-rtti -Werror, as code that
// forbids exceptions builds its tests. A failed stopping check ends its test
// without unwinding.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "checksum.hpp"
#include "verdict/context.hpp"
#include "verdict/test.hpp"

namespace {

std::uint32_t value_of(const std::array<std::uint8_t, 32>& bytes) {
    return checksum::extend(0, bytes.data(), bytes.size());
}

struct Vector {
    std::string_view label;
    std::array<std::uint8_t, 32> bytes;
    std::uint32_t expected;
};

constexpr std::array<std::uint8_t, 32> filled(std::uint8_t start, int step) {
    std::array<std::uint8_t, 32> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(start + step * static_cast<int>(i));
    }
    return bytes;
}

// The vectors of the iSCSI standard (RFC 3720, B.4).
const std::array<Vector, 4> vectors = {{
    {"zeros", filled(0, 0), 0x8A9136AAu},
    {"ones", filled(0xFF, 0), 0x62A8AB43u},
    {"ascending", filled(0, 1), 0x46DD794Eu},
    {"descending", filled(31, -1), 0x113FDB5Cu},
}};

// Writes when it is destroyed: a failed check must not get it there.
struct Witness {
    Witness() = default;
    Witness(const Witness&) = delete;
    Witness& operator=(const Witness&) = delete;
    ~Witness() { std::puts("witness unwound"); }
};

}  // namespace

VERDICT_TEST(no_data_has_checksum_zero) {
    VERDICT_CHECK_EQ(checksum::value(""), 0u);
}

VERDICT_TEST(check_value_of_the_digits) {
    VERDICT_CHECK_EQ(checksum::value("123456789"), 0xE3069283u);
}

VERDICT_TABLE(standard_vectors, vectors) {
    VERDICT_CHECK_EQ(value_of(row.bytes), row.expected, "the standard's value");
}

VERDICT_TEST(extending_equals_checksumming_the_whole) {
    const std::string whole = "hello, world";
    for (std::size_t split = 0; split <= whole.size(); ++split) {
        VERDICT_CAPTURE(split);
        const std::string_view head = std::string_view(whole).substr(0, split);
        const std::string_view tail = std::string_view(whole).substr(split);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bytes of a text
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(tail.data());
        VERDICT_CHECK_EQ(checksum::extend(checksum::value(head), bytes, tail.size()),
                         checksum::value(whole));
    }
}

VERDICT_TEST(a_changed_byte_changes_the_checksum) {
    VERDICT_CHECK_FALSE(checksum::value("abc") == checksum::value("abd"));
    VERDICT_EXPECT(checksum::value("abc") != 0u, "a non-empty text");
}

VERDICT_TEST(failed_check_stops_without_unwinding, verdict::should_panic("stops here")) {
    const Witness witness;
    VERDICT_CHECK(checksum::value("a") == 0u, "stops here");
    std::puts("went on after a failed check");
}
