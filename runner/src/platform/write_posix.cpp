#include "platform/write.hpp"

#include <signal.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <optional>

namespace verdict::platform {
namespace {

[[nodiscard]] int descriptor(NativeHandle file) noexcept {
    return static_cast<int>(file);
}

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
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    blocked_before_ = sigismember(&previous, SIGPIPE) == 1;
    restore_ = true;
}

PipeSignalBlock::~PipeSignalBlock() {
    if (!restore_) return;
    const sigset_t pipe = pipe_signal();
    pthread_sigmask(blocked_before_ ? SIG_BLOCK : SIG_UNBLOCK, &pipe, nullptr);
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

static_assert(sizeof(WritePiece) == sizeof(iovec));
static_assert(offsetof(WritePiece, base) == offsetof(iovec, iov_base));
static_assert(offsetof(WritePiece, length) == offsetof(iovec, iov_len));

PipeSignalRisk pipe_signal_risk(NativeHandle file) noexcept {
    struct stat status {};
    if (::fstat(descriptor(file), &status) != 0) return PipeSignalRisk::Possible;
    const bool risky = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
    return risky ? PipeSignalRisk::Possible : PipeSignalRisk::None;
}

int write_all(NativeHandle file, std::span<WritePiece> pieces, PipeSignalRisk risk) noexcept {
    std::optional<PipeSignalBlock> block;
    if (risk == PipeSignalRisk::Possible) block.emplace();
    while (!pieces.empty() && pieces.front().length == 0) pieces = pieces.subspan(1);
    while (!pieces.empty()) {
        const int count = static_cast<int>(std::min<std::size_t>(pieces.size(), IOV_MAX));
        const ssize_t written =
            ::writev(descriptor(file), reinterpret_cast<const iovec*>(pieces.data()), count);
        if (written < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (error == EPIPE) discard_pipe_signal();
            return error;
        }
        if (written == 0) return wrote_nothing;
        // Step over what went out, trimming a piece that went out in part.
        auto done = static_cast<std::size_t>(written);
        while (!pieces.empty() && done >= pieces.front().length) {
            done -= pieces.front().length;
            pieces = pieces.subspan(1);
        }
        if (done > 0) {
            pieces.front().base = static_cast<char*>(pieces.front().base) + done;
            pieces.front().length -= done;
        }
    }
    return 0;
}

int write_all(NativeHandle file, std::string_view bytes, PipeSignalRisk risk) noexcept {
    WritePiece piece{const_cast<char*>(bytes.data()), bytes.size()};
    return write_all(file, std::span<WritePiece>(&piece, 1), risk);
}

std::ptrdiff_t write_once(NativeHandle file, const char* bytes, std::size_t size) noexcept {
    return ::write(descriptor(file), bytes, size);
}

}  // namespace verdict::platform
