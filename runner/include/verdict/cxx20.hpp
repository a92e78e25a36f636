#pragma once

// Every public header includes this first and keeps its body behind
// VERDICT_CXX20: below C++20 a consumer gets this one line, not pages of
// errors about concepts. MSVC reports its language level in _MSVC_LANG.
#if __cplusplus >= 202002L || (defined(_MSVC_LANG) && _MSVC_LANG >= 202002L)
#define VERDICT_CXX20 1
#else
#define VERDICT_CXX20 0
#error "verdict's headers need C++20 or newer (-std=c++20)"
#endif
