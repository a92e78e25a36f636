#pragma once

// What crashing tests do, for the suites of misbehaving tests.

#include <sys/mman.h>

#include <array>

#include "verdict/check.hpp"

namespace faults {

// Never reached: the stack runs out first.
inline volatile int bottom = -1;

// Deep enough to overflow any stack; the volatile frame defeats tail calls.
inline int recurse(int depth) {
    if (depth == bottom) return 0;
    std::array<volatile char, 1024> frame{};
    frame[0] = static_cast<char>(depth);
    return recurse(depth + 1) + frame[0];
}

inline void touch_forbidden_page() {
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    VERDICT_CHECK(page != MAP_FAILED, "mmap failed");
    *static_cast<volatile int*>(page) = 1;
}

}  // namespace faults
