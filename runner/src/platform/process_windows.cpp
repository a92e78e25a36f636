#include "platform/process.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

namespace verdict::platform {

namespace {

std::vector<std::string>& kept_arguments() {
    static std::vector<std::string> args;
    return args;
}

// A C runtime descriptor over `handle`, which it then owns.
[[nodiscard]] std::expected<UniqueFd, SystemError> descriptor_of(HANDLE handle, int flags) {
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags);
    if (fd < 0) {
        ::CloseHandle(handle);
        return std::unexpected(SystemError{"_open_osfhandle", errno});
    }
    return UniqueFd(fd);
}

}  // namespace

void UniqueFd::reset() noexcept {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
}

std::string error_text(int number) {
    return std::strerror(number);
}

std::expected<Pipe, SystemError> open_pipe() {
    // Not inherited: a child is given only the handles it is meant to have.
    std::array<int, 2> ends{};
    if (::_pipe(ends.data(), 65536, _O_BINARY | _O_NOINHERIT) != 0) {
        return std::unexpected(SystemError{"_pipe", errno});
    }
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// A pipe's size is fixed when _pipe makes it.
void widen_pipe(int, std::size_t) noexcept {}

std::expected<UniqueFd, SystemError> open_memory_file(const std::string& bytes) {
    std::array<wchar_t, MAX_PATH + 1> folder{};
    std::array<wchar_t, MAX_PATH + 1> path{};
    if (::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
        ::GetTempFileNameW(folder.data(), L"vrd", 0, path.data()) == 0) {
        return std::unexpected(SystemError{"GetTempFileNameW", EIO});
    }
    // Gone with its last handle, and kept in memory while the cache allows.
    const HANDLE file =
        ::CreateFileW(path.data(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::unexpected(SystemError{"CreateFileW", EIO});
    DWORD written = 0;
    const LARGE_INTEGER start{};
    if ((!bytes.empty() && (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                        &written, nullptr) == 0 ||
                            written != bytes.size())) ||
        ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) == 0) {
        ::CloseHandle(file);
        return std::unexpected(SystemError{"WriteFile", EIO});
    }
    return descriptor_of(file, _O_RDONLY | _O_BINARY);
}

// Worker processes read the pipes they are given at fixed descriptor
// numbers, which a Windows child does not inherit; they wait for handing
// over handles by value instead.
std::expected<ProcessId, SystemError> spawn_self(const Launch&) {
    return std::unexpected(SystemError{"spawn_self", ENOSYS});
}

void keep_arguments(std::vector<std::string> args) {
    kept_arguments() = std::move(args);
}

// The parent's Job object ends its children with it.
void die_with_parent(ProcessId) noexcept {}

void answer_requests(UniqueFd requests, void (*answer)()) {
    std::thread([fd = std::move(requests), answer] {
        std::array<char, 64> batch{};
        while (::_read(fd.get(), batch.data(), static_cast<unsigned>(batch.size())) > 0) answer();
    }).detach();
}

void send_request(int requests) noexcept {
    const char byte = 1;
    static_cast<void>(::_write(requests, &byte, 1));
}

std::string read_to_end(int fd) {
    std::string bytes;
    std::array<char, 65536> buffer{};
    for (;;) {
        const int got = ::_read(fd, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got <= 0) return bytes;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

int wait_for(ProcessId pid) noexcept {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                         static_cast<DWORD>(pid));
    if (process == nullptr) return -1;
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return static_cast<int>(code);
}

}  // namespace verdict::platform
