#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

#include <cstdint>
#if !defined(__clang__)
#include <source_location>
#endif

namespace verdict {

// Where a check, a section or a test stands in its source file. Lines and
// columns count from 1; a position of nothing known has an empty file and
// line 0. Small enough to pass in two registers, which keeps a check's call
// cheap to compile; `file` is a C string, as __FILE__ is.
struct SourcePosition {
    const char* file = "";
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

}  // namespace verdict

// The position of the macro invocation that expands to it. g++ places
// std::source_location at the start of the invocation and has no column
// builtin; clang 14 has no std::source_location and places its column
// builtin at the closing parenthesis.
#if defined(__clang__)
#define VERDICT_DETAIL_COLUMN __builtin_COLUMN()
#else
#define VERDICT_DETAIL_COLUMN std::source_location::current().column()
#endif
#define VERDICT_HERE \
    (::verdict::SourcePosition{__builtin_FILE(), __builtin_LINE(), VERDICT_DETAIL_COLUMN})

#endif  // VERDICT_CXX20
