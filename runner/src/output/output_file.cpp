#include "output/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "output/sink.hpp"

namespace verdict {
namespace {

FileIdentity identity_from(const struct stat& status) {
    return {status.st_dev, status.st_ino, S_ISCHR(status.st_mode)};
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return identity_from(status);
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    return identity_from(status);
}

std::expected<OutputFile, int> OutputFile::open(const std::string& path) {
    // O_NONBLOCK only for the open itself: writes wait for a slow reader.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return std::unexpected(errno);
    if (fd <= STDERR_FILENO) {
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int error = errno;
        ::close(fd);
        if (moved < 0) return std::unexpected(error);
        fd = moved;
    }
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &status) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(error);
    }
    return OutputFile(fd, identity_from(status), S_ISREG(status.st_mode));
}

std::expected<OutputFile, int> OutputFile::duplicate(int fd) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (copy < 0) return std::unexpected(errno);
    struct stat status {};
    if (::fstat(copy, &status) != 0) {
        const int error = errno;
        ::close(copy);
        return std::unexpected(error);
    }
    return OutputFile(copy, identity_from(status), S_ISREG(status.st_mode));
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_), regular_(other.regular_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        identity_ = other.identity_;
        regular_ = other.regular_;
    }
    return *this;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void OutputFile::truncate() const {
    if (regular_ && ::ftruncate(fd_, 0) != 0) throw OutputError(describe_errno(errno));
}

OutputFile open_log_file(const std::string& path) {
    auto file = OutputFile::open(path);
    if (!file) throw OutputError(describe_errno(file.error()));
    return std::move(*file);
}

}  // namespace verdict
