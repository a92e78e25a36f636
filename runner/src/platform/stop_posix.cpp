#include "platform/stop.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

namespace verdict::platform {
namespace {

constexpr std::array<int, 2> interrupts{SIGINT, SIGTERM};

// The catcher's pipe and the signal it caught, for the handler.
std::atomic<int> catcher_fd{-1};
std::atomic<int> caught_signal{0};
// The actions the catcher replaced, for its end.
std::array<struct sigaction, 2> replaced{};
struct sigaction replaced_child {};

void on_interrupt(int signal) {
    const int saved = errno;
    int none = 0;
    caught_signal.compare_exchange_strong(none, signal);
    const char byte = 1;
    static_cast<void>(::write(catcher_fd.load(), &byte, 1));
    errno = saved;
}

void on_child_change(int) {
    const int saved = errno;
    const char byte = 0;
    static_cast<void>(::write(catcher_fd.load(), &byte, 1));
    errno = saved;
}

}  // namespace

InterruptCatcher::InterruptCatcher(Pipe pipe)
    : write_(std::move(pipe.write)), read_(std::move(pipe.read)) {
    ::fcntl(write_.get(), F_SETFL, O_NONBLOCK);
    catcher_fd.store(write_.get());
    caught_signal.store(0);
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < interrupts.size(); ++i) {
        ::sigaction(interrupts[i], nullptr, &replaced[i]);
        // Ignored from the start (a background job): the run in process
        // ignores it too, and the workers inherit that.
        if (replaced[i].sa_handler == SIG_IGN) continue;
        ::sigaction(interrupts[i], &action, nullptr);
    }
    // A worker that stops sends no event: its stop has to wake the supervisor.
    struct sigaction child {};
    child.sa_handler = on_child_change;
    child.sa_flags = SA_RESTART;
    sigemptyset(&child.sa_mask);
    ::sigaction(SIGCHLD, &child, &replaced_child);
}

InterruptCatcher::~InterruptCatcher() {
    for (std::size_t i = 0; i < interrupts.size(); ++i) {
        ::sigaction(interrupts[i], &replaced[i], nullptr);
    }
    ::sigaction(SIGCHLD, &replaced_child, nullptr);
    catcher_fd.store(-1);
}

int InterruptCatcher::caught() const {
    return caught_signal.load();
}

void InterruptCatcher::drain() {
    std::array<char, 256> bytes{};
    while (read_.read_some(bytes).bytes > 0) {
    }
}

void end_by_interrupt() {
    const int signal = caught_signal.load();
    if (signal == 0) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

}  // namespace verdict::platform
