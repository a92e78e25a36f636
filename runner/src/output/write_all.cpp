#include "output/write_all.hpp"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>

namespace verdict {
namespace {

sigset_t pipe_signal() noexcept {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

// Set on the thread that keeps SIGPIPE blocked.
thread_local bool kept_blocked = false;
// Whether the process had SIGPIPE blocked before: then tests keep it so.
std::atomic<bool> blocked_before{false};

}  // namespace

void keep_pipe_signal_blocked() noexcept {
    if (kept_blocked) return;
    const sigset_t pipe = pipe_signal();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    // The first caller, the main thread before any test, finds it as the
    // process had it; a worker finds the mask it inherited from the runner.
    static const bool before = sigismember(&previous, SIGPIPE) == 1;
    blocked_before.store(before, std::memory_order_relaxed);
    kept_blocked = true;
}

PipeSignalForTest::PipeSignalForTest() noexcept {
    if (blocked_before.load(std::memory_order_relaxed)) return;
    // A test thread gives up what it inherited once, for all its tests.
    thread_local bool released = false;
    if (released) return;
    const sigset_t pipe = pipe_signal();
    pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    reblock_ = kept_blocked;
    released = !kept_blocked;
    // Until the test ends, the runner's writes here block it one by one.
    kept_blocked = false;
}

PipeSignalForTest::~PipeSignalForTest() {
    if (!reblock_) return;
    const sigset_t pipe = pipe_signal();
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    kept_blocked = true;
}

PipeSignalBlock::PipeSignalBlock() noexcept {
    if (kept_blocked) return;
    const sigset_t pipe = pipe_signal();
    pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
    restore_ = true;
}

PipeSignalBlock::~PipeSignalBlock() {
    if (restore_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void discard_pipe_signal() noexcept {
    const sigset_t pipe = pipe_signal();
    const timespec now{0, 0};
    static_cast<void>(sigtimedwait(&pipe, nullptr, &now));
}

bool stdio_pending() noexcept {
    return __fpending(stdout) != 0 || __fpending(stderr) != 0;
}

void flush_pending_stdio() noexcept {
    for (std::FILE* file : {stdout, stderr}) {
        // Read without the stream's lock: a test printing at this moment
        // makes it stale at worst, and the flush at the end of its test
        // catches up.
        if (__fpending(file) == 0) continue;
        const PipeSignalBlock block;
        if (std::fflush(file) != 0 && errno == EPIPE) discard_pipe_signal();
    }
}

PipeSignalRisk pipe_signal_risk(int fd) noexcept {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return PipeSignalRisk::Possible;
    const bool risky = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
    return risky ? PipeSignalRisk::Possible : PipeSignalRisk::None;
}

int write_all(int fd, std::span<iovec> pieces, PipeSignalRisk risk) noexcept {
    std::optional<PipeSignalBlock> block;
    if (risk == PipeSignalRisk::Possible) block.emplace();
    while (!pieces.empty() && pieces.front().iov_len == 0) pieces = pieces.subspan(1);
    while (!pieces.empty()) {
        const int count = static_cast<int>(std::min<std::size_t>(pieces.size(), IOV_MAX));
        const ssize_t written = ::writev(fd, pieces.data(), count);
        if (written < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (error == EPIPE) discard_pipe_signal();
            return error;
        }
        if (written == 0) return wrote_nothing;
        // Step over what went out, trimming a piece that went out in part.
        auto done = static_cast<std::size_t>(written);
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

int write_all(int fd, std::string_view bytes, PipeSignalRisk risk) noexcept {
    iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
    return write_all(fd, std::span<iovec>(&piece, 1), risk);
}

}  // namespace verdict
