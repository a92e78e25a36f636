/*
 * Implements the file operations on Win32 handles, widening paths on the way in and mapping system
 * errors to errno values. Path lookups open a short-lived handle and close it before returning;
 * open_for_writing and duplicate_file hand theirs to the caller, who ends it with close_file.
 * Status queries on paths and on handles meet in status_of_handle, so identities from either can
 * be compared.
 */
#include "platform/file.hpp"

#include <array>
#include <cerrno>
#include <vector>

#include "platform/win32.hpp"

namespace verdict::platform {

using win32::errno_of;
using win32::handle;
using win32::narrow;
using win32::wide;

namespace {

[[nodiscard]] std::optional<FileStatus> status_of_handle(HANDLE file) {
    const DWORD type = ::GetFileType(file);
    if (type == FILE_TYPE_CHAR) {
        // A console or NUL: no file index, and any number of writers.
        return FileStatus{{0, reinterpret_cast<std::uintptr_t>(file), true}, false};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // A pipe can fail this query yet still be usable, so it is identified by its handle value; two
    // handles to one pipe then count as different files. For another type the failure is returned
    // as no status, with the last error left for the caller to read.
    if (::GetFileInformationByHandle(file, &info) == 0) {
        if (type == FILE_TYPE_PIPE)
            return FileStatus{{0, reinterpret_cast<std::uintptr_t>(file), false}, false};
        return std::nullopt;
    }
    // The 64-bit file index comes in two halves: high 1 and low 2 give 0x100000002. It is unique
    // only within a volume, so the volume's serial number goes with it as the device.
    const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    const bool regular =
        type == FILE_TYPE_DISK && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return FileStatus{{info.dwVolumeSerialNumber, index, false}, regular};
}

// Opens `path` for its status only; folders too.
[[nodiscard]] HANDLE open_to_look(const std::string& path) {
    // Access 0 asks for metadata alone, and sharing everything avoids getting in the way of other
    // users of the file. CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    return ::CreateFileW(wide(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::optional<FileStatus> status_of(const std::string& path) {
    const HANDLE file = open_to_look(path);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    auto status = status_of_handle(file);
    ::CloseHandle(file);
    return status;
}

std::optional<FileStatus> status_of(NativeHandle file) {
    return status_of_handle(handle(file));
}

std::optional<std::string> real_path(const std::string& path) {
    const HANDLE file = open_to_look(path);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD size = ::GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                             FILE_NAME_NORMALIZED);
    // On success the size leaves out the terminating null; when the buffer is too small it is the
    // size needed, null included. A result of 300 against 260 characters therefore grows the
    // buffer to 301 and asks again. The check after closing also catches a path that grew between
    // the two calls.
    if (size >= buffer.size()) {
        buffer.resize(size + 1);
        size = ::GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(file);
    if (size == 0 || size >= buffer.size()) return std::nullopt;
    std::wstring_view text(buffer.data(), size);
    // "\\?\C:\..." names the same file as "C:\...".
    if (text.starts_with(L"\\\\?\\")) text.remove_prefix(4);
    return narrow(text);
}

std::expected<OpenedFile, int> open_for_writing(const std::string& path) {
    // OPEN_ALWAYS creates a missing file and keeps the contents of an existing one. The null
    // security attributes make the handle non-inheritable, so child processes do not get it.
    const HANDLE file = ::CreateFileW(wide(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::unexpected(errno_of(::GetLastError()));
    const auto status = status_of_handle(file);
    if (!status) {
        // Read before CloseHandle, which may replace the thread's last error.
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        return std::unexpected(errno_of(error));
    }
    return OpenedFile{NativeHandle{reinterpret_cast<std::intptr_t>(file)}, *status};
}

std::expected<OpenedFile, int> duplicate_file(NativeHandle file) {
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    // Not inheritable: child processes never get it.
    if (::DuplicateHandle(self, handle(file), self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0)
        return std::unexpected(errno_of(::GetLastError()));
    const auto status = status_of_handle(copy);
    if (!status) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(copy);
        return std::unexpected(errno_of(error));
    }
    return OpenedFile{NativeHandle{reinterpret_cast<std::intptr_t>(copy)}, *status};
}

void close_file(NativeHandle file) noexcept {
    ::CloseHandle(handle(file));
}

int truncate_file(NativeHandle file) noexcept {
    LARGE_INTEGER start{};
    // SetEndOfFile cuts at the current file pointer, so the pointer must go to 0 first. It stays
    // there, and the next write through this handle starts at the beginning.
    if (::SetFilePointerEx(handle(file), start, nullptr, FILE_BEGIN) == 0 ||
        ::SetEndOfFile(handle(file)) == 0) {
        return errno_of(::GetLastError());
    }
    return 0;
}

int touch_file(NativeHandle file) noexcept {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    // The two null arguments leave the creation and access times as they are.
    return ::SetFileTime(handle(file), nullptr, nullptr, &now) != 0 ? 0
                                                                    : errno_of(::GetLastError());
}

// A signal handler may call it: the path is widened on the stack.
int remove_file(const char* path) noexcept {
    // Length -1 converts the terminating null too, so the path may take at most 1023 UTF-16 units.
    // A longer one fails the conversion and nothing is deleted.
    std::array<wchar_t, 1024> buffer{};
    if (::MultiByteToWideChar(CP_UTF8, 0, path, -1, buffer.data(),
                              static_cast<int>(buffer.size())) == 0) {
        return errno_of(::GetLastError());
    }
    return ::DeleteFileW(buffer.data()) != 0 ? 0 : errno_of(::GetLastError());
}

int rename_file(const std::string& from, const std::string& to) noexcept {
    // Widening the paths allocates and may throw, which would end the process in a noexcept
    // function; an exception is reported as ENOMEM instead.
    try {
        return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0
                   ? 0
                   : errno_of(::GetLastError());
    } catch (...) {
        return ENOMEM;
    }
}

}  // namespace verdict::platform
