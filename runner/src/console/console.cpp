#include "console/console.hpp"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace verdict {
namespace {

std::string describe_errno(int error) {
    std::string text = std::strerror(error);
    text += " (os error ";
    text += std::to_string(error);
    text += ')';
    return text;
}

}  // namespace

void Sink::write(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw OutputError(describe_errno(errno));
        }
        if (written == 0) throw OutputError("failed to write whole buffer");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void Sink::write(std::span<const std::string> pieces) const {
    std::vector<iovec> vectors;
    vectors.reserve(pieces.size());
    for (const std::string& piece : pieces) {
        if (!piece.empty()) vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
    std::span<iovec> rest(vectors);
    while (!rest.empty()) {
        const int count = static_cast<int>(std::min<std::size_t>(rest.size(), IOV_MAX));
        const ssize_t written = ::writev(fd_, rest.data(), count);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw OutputError(describe_errno(errno));
        }
        if (written == 0) throw OutputError("failed to write whole buffer");
        // Step over what went out, trimming a piece that went out in part.
        auto done = static_cast<std::size_t>(written);
        while (!rest.empty() && done >= rest.front().iov_len) {
            done -= rest.front().iov_len;
            rest = rest.subspan(1);
        }
        if (done > 0) {
            rest.front().iov_base = static_cast<char*>(rest.front().iov_base) + done;
            rest.front().iov_len -= done;
        }
    }
}

void Console::append_coloured(std::string& line, std::string_view word, Colour colour) const {
    const std::optional<std::string> start =
        palette_ ? palette_->foreground(static_cast<int>(colour)) : std::nullopt;
    if (!start) {
        line += word;
        return;
    }
    line += *start;
    line += word;
    line += palette_->reset();
}

LogFile::LogFile(const std::string& path)
    : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
    if (fd_ < 0) throw OutputError(describe_errno(errno));
}

LogFile::~LogFile() {
    ::close(fd_);
}

}  // namespace verdict
