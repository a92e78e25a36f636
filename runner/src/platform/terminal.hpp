#pragma once

#include <cstdint>
#include <optional>

#include "platform/handle.hpp"

namespace verdict::platform {

// Whether `file` is a terminal or a console window.
[[nodiscard]] bool is_terminal(NativeHandle file) noexcept;

// A console's text attributes (Windows consoles colour text through them,
// not through escape sequences): the foreground and background colour bits.
using ConsoleAttributes = std::uint16_t;

// The attributes `file` has now; nothing when it is no console that takes
// attributes (on POSIX systems, never).
[[nodiscard]] std::optional<ConsoleAttributes> console_attributes(NativeHandle file) noexcept;

// Sets the attributes of text written to `file` from now on; false when it
// is no such console.
bool set_console_attributes(NativeHandle file, ConsoleAttributes attributes) noexcept;

}  // namespace verdict::platform
