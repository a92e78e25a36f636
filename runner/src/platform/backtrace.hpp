#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace verdict::platform {

// One frame of a stack, named as well as the program's symbols and debug
// information allow.
struct StackFrame {
    std::string function;  // readable (demangled); empty when unknown
    std::string file;      // empty when unknown
    int line = 0;
    void* address = nullptr;  // the return address it was found at
};

// The calling thread's stack from the caller outward, at most `depth`
// return addresses deep. The functions inlined at an address come first,
// each at the line in its caller, then the function that holds the code.
// Loads what it needs to name the frames on first use; without it, frames
// are bare addresses.
[[nodiscard]] std::vector<StackFrame> current_stack(std::size_t depth);

}  // namespace verdict::platform
