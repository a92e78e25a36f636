/*
 * Writes pieces of bytes to a descriptor with writev, looping until all are out or a write fails.
 * A PipeSignalBlock spans the whole loop: it saves the thread's signal mask, and at the end takes
 * a SIGPIPE left pending before it restores that mask.
 */
#include "console/write_all.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

namespace verdict {
namespace {

sigset_t pipe_signal() noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

}  // namespace

PipeSignalBlock::PipeSignalBlock() noexcept {
    const sigset_t pipe = pipe_signal();
    pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
}

PipeSignalBlock::~PipeSignalBlock() {
    // Blocked before we came: whatever is pending is not ours to take.
    if (sigismember(&previous_, SIGPIPE) == 0) {
        const sigset_t pipe = pipe_signal();
        sigset_t pending;
        if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            // The zero timeout takes the pending signal without waiting.
            static_cast<void>(sigtimedwait(&pipe, nullptr, &now));
        }
    }
    // Comes last, as unblocking a SIGPIPE still pending would deliver it at once.
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int write_all(int fd, std::span<iovec> pieces) noexcept {
    const PipeSignalBlock block;
    while (!pieces.empty() && pieces.front().iov_len == 0) pieces = pieces.subspan(1);
    while (!pieces.empty()) {
        // writev refuses more than IOV_MAX vectors, so the rest wait for the next round.
        const int count = static_cast<int>(std::min<std::size_t>(pieces.size(), IOV_MAX));
        const ssize_t written = ::writev(fd, pieces.data(), count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // The front piece is never empty here, so zero means no progress.
        if (written == 0) return wrote_nothing;
        // Step over what went out, trimming a piece that went out in part.
        auto done = static_cast<std::size_t>(written);
        // With pieces of 3, 0 and 5 bytes and 4 written, the first two are dropped and the third
        // goes on from its second byte.
        while (!pieces.empty() && done >= pieces.front().iov_len) {
            done -= pieces.front().iov_len;
            pieces = pieces.subspan(1);
        }
        if (done > 0) {
            pieces.front().iov_base = static_cast<char*>(pieces.front().iov_base) + done;
            pieces.front().iov_len -= done;
        }
    }
    return 0;
}

int write_all(int fd, std::string_view bytes) noexcept {
    iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
    return write_all(fd, std::span<iovec>(&piece, 1));
}

}  // namespace verdict
