#pragma once

// Tests which system it builds for instead of asking the platform room.
#if defined(_WIN32)
inline constexpr char separator = 0x5c;
#else
inline constexpr char separator = 0x2f;
#endif
