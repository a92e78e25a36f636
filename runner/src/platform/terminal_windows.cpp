#include "platform/terminal.hpp"

#include <array>
#include <string_view>

#include "platform/win32.hpp"

namespace verdict::platform {

using win32::handle;

namespace {

// mintty and other terminals of MSYS2 and Cygwin give their programs a named
// pipe, "\msys-<id>-pty<n>-to-master" or "\cygwin-...", as the terminal.
[[nodiscard]] bool is_terminal_pipe(HANDLE file) noexcept {
    if (::GetFileType(file) != FILE_TYPE_PIPE) return false;
    struct {
        FILE_NAME_INFO info;
        std::array<WCHAR, MAX_PATH> rest;
    } name{};
    if (::GetFileInformationByHandleEx(file, FileNameInfo, &name, sizeof name) == 0) return false;
    const std::wstring_view text(name.info.FileName, name.info.FileNameLength / sizeof(WCHAR));
    const bool emulator = text.starts_with(L"\\msys-") || text.starts_with(L"\\cygwin-");
    return emulator && text.find(L"-pty") != std::wstring_view::npos;
}

}  // namespace

bool is_terminal(NativeHandle file) noexcept {
    DWORD mode = 0;
    return ::GetConsoleMode(handle(file), &mode) != 0 || is_terminal_pipe(handle(file));
}

std::optional<ConsoleAttributes> console_attributes(NativeHandle file) noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(handle(file), &info) == 0) return std::nullopt;
    return info.wAttributes;
}

bool set_console_attributes(NativeHandle file, ConsoleAttributes attributes) noexcept {
    return ::SetConsoleTextAttribute(handle(file), attributes) != 0;
}

}  // namespace verdict::platform
