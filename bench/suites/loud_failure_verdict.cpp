// One failing test that prints BENCH_OUTPUT_MIB (default 64) MiB of mixed
// text, ill-formed UTF-8 included, before it fails: the worst case for the
// captured output the reports carry.

#include <array>
#include <iostream>

#include "mixed_text.hpp"
#include "settings.hpp"
#include "verdict/main.hpp"
#include "verdict/test.hpp"

namespace {

VERDICT_TEST(prints_a_lot_then_fails) {
    constexpr std::size_t chunk_size = std::size_t{1} << 20;
    const std::string chunk = bench::mixed_text(chunk_size);
    for (std::size_t left = bench::loud_output_bytes(); left > 0; left -= chunk_size) {
        std::cout.write(chunk.data(), static_cast<std::streamsize>(chunk_size));
    }
    VERDICT_FAIL("failed after printing its output");
}

}  // namespace

int main(int argc, char** argv) {
    static constexpr std::array tests{&prints_a_lot_then_fails_test};
    verdict::test_main_static(argc, argv, tests);
}
