/*
 * Translates between the runner's own types and the Win32 ones: file handles, error codes and
 * text. The helpers keep no state and own nothing they are given. Each text conversion calls the
 * system twice, first to measure and then to fill a string of that size.
 */
#pragma once

// What the room's Windows files share; no other file includes it.

#include <windows.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/handle.hpp"

namespace verdict::platform::win32 {

[[nodiscard]] inline HANDLE handle(NativeHandle file) noexcept {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(file));
}

[[nodiscard]] inline NativeHandle native(HANDLE handle) noexcept {
    return NativeHandle{reinterpret_cast<std::intptr_t>(handle)};
}

// The error numbers the rest of the runner names failures by.
[[nodiscard]] inline int errno_of(DWORD error) noexcept {
    // The result is never 0, whatever the code, so a caller such as write_whole can keep 0 for
    // success.
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        // A file that another process holds open without sharing reads as a refusal of access.
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
            return EINVAL;
        default:
            return EIO;
    }
}

// UTF-8, the runner's text, as the UTF-16 the system's W functions take.
[[nodiscard]] inline std::wstring wide(std::string_view text) {
    // The length is passed, so `text` needs no terminator and the size counts none. Empty text
    // measures 0 and gives an empty string.
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          size);
    return result;
}

[[nodiscard]] inline std::string narrow(std::wstring_view text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    // Sized in bytes, not characters: a single U+00E9 takes two.
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          size, nullptr, nullptr);
    return result;
}

}  // namespace verdict::platform::win32
