// The GoogleTest twin of loud_failure_verdict.cpp. GoogleTest does not
// capture, so the text goes straight to standard output.

#include <gtest/gtest.h>

#include <iostream>

#include "mixed_text.hpp"
#include "settings.hpp"

TEST(loud, prints_a_lot_then_fails) {
    constexpr std::size_t chunk_size = std::size_t{1} << 20;
    const std::string chunk = bench::mixed_text(chunk_size);
    for (std::size_t left = bench::loud_output_bytes(); left > 0; left -= chunk_size) {
        std::cout.write(chunk.data(), static_cast<std::streamsize>(chunk_size));
    }
    FAIL() << "failed after printing its output";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
