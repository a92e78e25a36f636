#include "platform/stop.hpp"

#include <io.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <csignal>

namespace verdict::platform {

namespace {

// The catcher's pipe and the request it caught, for the handler, which the
// system runs on a thread of its own.
std::atomic<int> catcher_fd{-1};
std::atomic<int> caught_signal{0};

BOOL WINAPI on_control(DWORD event) {
    // Ctrl+C and Ctrl+Break ask as SIGINT would; closing the console, logging
    // off and shutting down as SIGTERM.
    const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
    int none = 0;
    caught_signal.compare_exchange_strong(none, signal);
    const char byte = 1;
    static_cast<void>(::_write(catcher_fd.load(), &byte, 1));
    return TRUE;
}

}  // namespace

InterruptCatcher::InterruptCatcher(Pipe pipe)
    : write_(std::move(pipe.write)), read_(std::move(pipe.read)) {
    catcher_fd.store(write_.get());
    caught_signal.store(0);
    ::SetConsoleCtrlHandler(on_control, TRUE);
}

InterruptCatcher::~InterruptCatcher() {
    ::SetConsoleCtrlHandler(on_control, FALSE);
    catcher_fd.store(-1);
}

void InterruptCatcher::drain() {
    std::array<char, 256> bytes{};
    while (read_.read_some(bytes).bytes > 0) {
    }
}

int InterruptCatcher::caught() const {
    return caught_signal.load();
}

// The status a console process gets when Ctrl+C ends it.
void end_by_interrupt() {
    if (caught_signal.load() == 0) return;
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace verdict::platform
