/*
 * Implements the file operations on POSIX descriptors, turning each failure into an errno value or
 * an empty optional. Opening and duplicating both end with a close-on-exec descriptor above
 * standard error and an fstat of that same descriptor, so the status returned describes the file
 * actually held, even if the path changes meanwhile.
 */
#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace verdict::platform {
namespace {

[[nodiscard]] int descriptor(NativeHandle file) noexcept {
    return static_cast<int>(file);
}

FileStatus status_from(const struct stat& status) {
    return {{status.st_dev, status.st_ino, S_ISCHR(status.st_mode)}, S_ISREG(status.st_mode)};
}

}  // namespace

std::optional<FileStatus> status_of(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so two paths that lead to one file give the same identity.
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return status_from(status);
}

std::optional<FileStatus> status_of(NativeHandle file) {
    struct stat status {};
    if (::fstat(descriptor(file), &status) != 0) return std::nullopt;
    return status_from(status);
}

std::optional<std::string> real_path(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

std::expected<OpenedFile, int> open_for_writing(const std::string& path) {
    // O_NONBLOCK only for the open itself: writes wait for a slow reader.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return std::unexpected(errno);
    // open returns the lowest free descriptor: with standard error closed that is 2, and the copy
    // moves to 3 or higher. errno is saved because close may overwrite it.
    if (fd <= STDERR_FILENO) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int error = errno;
        ::close(fd);
        if (moved < 0) return std::unexpected(error);
        fd = moved;
    }
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    // Only O_NONBLOCK is cleared; the other status flags are written back as read.
    if (::fstat(fd, &status) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(error);
    }
    return OpenedFile{NativeHandle{fd}, status_from(status)};
}

std::expected<OpenedFile, int> duplicate_file(NativeHandle file) {
    // The copy shares the original's file offset and status flags, so writes through either one
    // advance both.
    const int fd = ::fcntl(descriptor(file), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (fd < 0) return std::unexpected(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(error);
    }
    return OpenedFile{NativeHandle{fd}, status_from(status)};
}

void close_file(NativeHandle file) noexcept {
    ::close(descriptor(file));
}

int truncate_file(NativeHandle file) noexcept {
    // The offset stays where it was; only the length changes.
    return ::ftruncate(descriptor(file), 0) == 0 ? 0 : errno;
}

int touch_file(NativeHandle file) noexcept {
    // Null times set the access time to now as well as the modification time.
    return ::futimens(descriptor(file), nullptr) == 0 ? 0 : errno;
}

int remove_file(const char* path) noexcept {
    return ::unlink(path) == 0 ? 0 : errno;
}

int rename_file(const std::string& from, const std::string& to) noexcept {
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace verdict::platform
