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

// The position of the macro name that expands to it. g++ places
// std::source_location at the start of the outermost macro invocation and
// has no column builtin. clang (16 included) places both its builtins and
// std::source_location at the end of that invocation: its closing
// parenthesis, which may be lines further on. So every public macro that
// takes arguments and a position is an object-like macro: VERDICT_HERE
// stands in its own expansion, whose start and end are the macro's name,
// and a detail macro named last takes the arguments that follow it.
#if defined(__clang__)
#define VERDICT_DETAIL_COLUMN __builtin_COLUMN()
#else
#define VERDICT_DETAIL_COLUMN std::source_location::current().column()
#endif
#define VERDICT_HERE \
    (::verdict::SourcePosition{__builtin_FILE(), __builtin_LINE(), VERDICT_DETAIL_COLUMN})

namespace verdict::detail {

// A declaring macro's position, carried in a type: a declaration's name
// comes from the macro's arguments, after the position has to be taken.
// The file is the one the declaration goes on in.
template <std::uint32_t Line, std::uint32_t Column>
struct PlaceOf {
    [[nodiscard]] static constexpr SourcePosition in(const char* file) {
        return {file, Line, Column};
    }
};

}  // namespace verdict::detail

// Begins the declaration of a variable named by the next macro, whose type
// holds where that macro's name stands (see VERDICT_DETAIL_PLACE_IN).
#define VERDICT_DETAIL_PLACE                                                       \
    [[maybe_unused]] static constexpr ::verdict::detail::PlaceOf<__builtin_LINE(), \
                                                                 VERDICT_DETAIL_COLUMN>
#define VERDICT_DETAIL_PLACE_IN(place) decltype(place)::in(__builtin_FILE())

#endif  // VERDICT_CXX20
