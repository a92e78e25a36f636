#include "platform/terminal.hpp"

#include <unistd.h>

namespace verdict::platform {

bool is_terminal(NativeHandle file) noexcept {
    return ::isatty(static_cast<int>(file)) == 1;
}

// Terminals here take escape sequences; none has text attributes.
std::optional<ConsoleAttributes> console_attributes(NativeHandle) noexcept {
    return std::nullopt;
}

bool set_console_attributes(NativeHandle, ConsoleAttributes) noexcept {
    return false;
}

}  // namespace verdict::platform
