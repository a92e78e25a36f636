/*
 * Stops, inspects and reaps a child process on Linux, and puts signal numbers into words for
 * reports. While the child is unreaped its pid stays its own, so kill_tree and stopped_by rely on
 * id_ until finish collects the exit status and sets it to -1. A later finish then returns an
 * empty ProcessEnd.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/process.hpp"

namespace verdict::platform {
namespace {

[[nodiscard]] int descriptor(NativeHandle handle) {
    return static_cast<int>(handle);
}

}  // namespace

void ChildProcess::close_handles() noexcept {
    if (descriptor(ended_) >= 0) ::close(descriptor(ended_));
    ended_ = NativeHandle{-1};
}

void ChildProcess::kill_tree() const noexcept {
    const auto pid = static_cast<pid_t>(id_);
    ::kill(own_group_ ? -pid : pid, SIGKILL);
}

std::optional<int> ChildProcess::stopped_by() const noexcept {
    // WNOWAIT leaves the stop pending, so asking again gives the same answer. With WNOHANG, waitid
    // also succeeds when nothing has stopped; si_pid is then 0 and fails the pid check.
    siginfo_t info{};
    const auto pid = static_cast<pid_t>(id_);
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != pid || info.si_code != CLD_STOPPED)
        return std::nullopt;
    return info.si_status;
}

ProcessEnd ChildProcess::finish() noexcept {
    if (id_ <= 0) return {};
    if (own_group_) {
        // Waits for the leader's exit without reaping it. The zombie keeps the pid, and so the
        // group number, from being reused until the group kill has reached any descendants left
        // behind.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(id_), &info, WEXITED | WNOWAIT) != 0 &&
               errno == EINTR) {
        }
        kill_tree();
        if (guard_ != nullptr) guard_->watch(0);
    }
    const int status = wait_for(id_);
    id_ = -1;
    if (WIFSIGNALED(status)) return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

std::string signal_text(int code) {
    const char* abbreviation = ::sigabbrev_np(code);
    const char* description = ::sigdescr_np(code);
    std::string text = signal_number_text(code);
    // Signal 9 gives "signal 9 (SIGKILL, Killed)"; a number without an abbreviation stays "signal
    // N".
    if (abbreviation != nullptr) {
        text += " (SIG";
        text += abbreviation;
        if (description != nullptr) {
            text += ", ";
            text += description;
        }
        text += ')';
    }
    return text;
}

std::string signal_number_text(int code) {
    return "signal " + std::to_string(code);
}

std::string signal_name(int code) {
    const char* abbreviation = ::sigabbrev_np(code);
    return abbreviation == nullptr ? std::to_string(code) : std::string("SIG") + abbreviation;
}

}  // namespace verdict::platform
