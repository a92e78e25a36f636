#pragma once

#include <cstdint>

namespace verdict::platform {

// An open file as the system names it: a descriptor on POSIX, a HANDLE on
// Windows.
enum class NativeHandle : std::intptr_t {};

[[nodiscard]] NativeHandle standard_output() noexcept;
[[nodiscard]] NativeHandle standard_error() noexcept;

// The handle under a C runtime descriptor, such as one a test's pipe gave.
[[nodiscard]] NativeHandle handle_of_descriptor(int descriptor) noexcept;

}  // namespace verdict::platform
