#pragma once

// What crashing tests do, for the suites of misbehaving tests.

#include <array>
#include <cstdint>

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

// The first pages of the address space are mapped by no process, on any
// system; volatile, so the compiler cannot see the address and drop the write.
inline void touch_forbidden_page() {
    volatile std::uintptr_t address = 64;
    *reinterpret_cast<volatile int*>(address) = 1;
}

}  // namespace faults
