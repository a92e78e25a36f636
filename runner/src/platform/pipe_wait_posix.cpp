/*
 * Reads pipes without blocking and waits on several of them, and on a child's end, with one poll
 * call. The constructor makes the pipe non-blocking, which read_some needs to tell an empty pipe
 * from an ended one. A caller waits with wait_for_any, then reads the inlets whose bits are set;
 * when one has ended, lost_pipe tells whether the child lives on without it.
 */
#include "platform/pipe_wait.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace verdict::platform {

// The pipe itself is what poll waits on: no reader thread.
struct Inlet::Reader {};

Inlet::Inlet(UniqueFd pipe) : pipe_(std::move(pipe)) {
    ::fcntl(pipe_.get(), F_SETFL, O_NONBLOCK);
}

Inlet::Inlet(Inlet&&) noexcept = default;
Inlet::~Inlet() = default;

Inlet::Got Inlet::read_some(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(pipe_.get(), buffer.data(), buffer.size());
        if (got > 0) return {static_cast<std::size_t>(got), true};
        if (got < 0 && errno == EINTR) continue;
        // EAGAIN means empty but still open; a read of 0 bytes or another error counts as ended.
        return {0, got < 0 && errno == EAGAIN};
    }
}

NativeHandle Inlet::waitable() const {
    return NativeHandle{pipe_.get()};
}

std::optional<Ready> wait_for_any(std::span<const Inlet* const> inlets, const ChildProcess* child,
                                  std::optional<std::chrono::milliseconds> timeout) {
    constexpr std::size_t most = 32;
    // One slot more than the inlets, for the child.
    std::array<pollfd, most + 1> fds{};
    std::size_t count = 0;
    for (const Inlet* inlet : inlets.first(std::min(inlets.size(), most))) {
        fds[count++] = {static_cast<int>(inlet->waitable()), POLLIN, 0};
    }
    const std::size_t child_place = count;
    // poll skips a negative descriptor, so a child without a pidfd is never reported as ended.
    if (child != nullptr) fds[count++] = {static_cast<int>(child->end_signal()), POLLIN, 0};
    const int limit = timeout ? static_cast<int>(timeout->count()) : -1;
    if (::poll(fds.data(), count, limit) < 0) return std::nullopt;
    Ready ready;
    for (std::size_t place = 0; place < child_place; ++place) {
        // Hang-up and error flags arrive unasked, so an ended pipe counts as ready too. Inlets 0
        // and 2 ready give the bits 101, or 5.
        if (fds[place].revents != 0) ready.inlets |= 1U << place;
    }
    ready.child_ended = child != nullptr && fds[child_place].revents != 0;
    return ready;
}

bool lost_pipe(const ChildProcess& child, const Inlet& ours, int number,
               std::chrono::milliseconds grace) {
    // Both ends of a pipe share one device and inode, so equal pairs mean the child still holds
    // it. If its entry under /proc cannot be read, only waiting for its end is left.
    struct stat our_end {};
    struct stat theirs {};
    const std::string path =
        "/proc/" + std::to_string(child.id()) + "/fd/" + std::to_string(number);
    if (::fstat(static_cast<int>(ours.waitable()), &our_end) == 0 &&
        ::stat(path.c_str(), &theirs) == 0)
        return our_end.st_dev != theirs.st_dev || our_end.st_ino != theirs.st_ino;
    pollfd end{static_cast<int>(child.end_signal()), POLLIN, 0};
    while (::poll(&end, 1, static_cast<int>(grace.count())) < 0 && errno == EINTR) {
    }
    return end.revents == 0;
}

}  // namespace verdict::platform
