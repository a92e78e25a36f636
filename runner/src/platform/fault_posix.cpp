#include "platform/fault.hpp"

#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <new>

namespace verdict::platform {
namespace {

struct HandledSignal {
    int number;
    std::string_view name;
};

constexpr std::array<HandledSignal, 5> fault_signals{{
    {SIGSEGV, "SIGSEGV (segmentation fault)"},
    {SIGBUS, "SIGBUS (bus error)"},
    {SIGFPE, "SIGFPE (arithmetic exception)"},
    {SIGILL, "SIGILL (illegal instruction)"},
    {SIGABRT, "SIGABRT (abort)"},
}};

// Handlers may keep these: they last as long as the process.
constexpr std::array<Fatal, 2> stop_signals{{
    {SIGINT, "SIGINT (interrupt)", nullptr},
    {SIGTERM, "SIGTERM (termination)", nullptr},
}};

// The actions the handlers replaced, one per handled signal.
std::array<struct sigaction, fault_signals.size()> previous_fault_actions{};
std::array<struct sigaction, stop_signals.size()> previous_stop_actions{};

int number_of(const HandledSignal& signal) {
    return signal.number;
}

int number_of(const Fatal& signal) {
    return signal.code;
}

std::atomic<FatalHandler> fault_handler{nullptr};
std::atomic<FatalHandler> stop_handler{nullptr};

std::size_t index_of(const auto& signals, int number) {
    std::size_t index = 0;
    while (number_of(signals[index]) != number) ++index;
    return index;
}

void on_fault(int number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    const std::size_t index = index_of(fault_signals, number);
    Fatal fault{number, fault_signals[index].name, nullptr};
    if (number == SIGSEGV && info != nullptr) fault.address = info->si_addr;
    fault_handler.load()(fault);
    ::sigaction(number, &previous_fault_actions[index], nullptr);
    // A fault happens again when the handler returns; a sent signal (an
    // abort, a raise) is sent again, and waits until the handler returns.
    if (info == nullptr || info->si_code <= 0) ::raise(number);
    errno = saved_errno;
}

void on_stop(int number, siginfo_t*, void*) {
    const int saved_errno = errno;
    stop_handler.load()(stop_signals[index_of(stop_signals, number)]);
    errno = saved_errno;
}

// A stop handler may return, to wait for a report line: the calls it
// interrupted then go on (SA_RESTART) rather than fail.
void install(const auto& signals, auto& previous, void (*handler)(int, siginfo_t*, void*),
             bool stop) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | (stop ? SA_RESTART : 0);
    // A reader gone from standard error must not end the process first.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGPIPE);
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const int number = number_of(signals[i]);
        ::sigaction(number, nullptr, &previous[i]);
        // A process started to ignore a stop (a background job) goes on ignoring it.
        if (stop && previous[i].sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
    }
}

}  // namespace

void catch_faults(FatalHandler on_fault_reached, FatalHandler on_stop_reached) {
    fault_handler.store(on_fault_reached);
    stop_handler.store(on_stop_reached);
    install(fault_signals, previous_fault_actions, on_fault, false);
    install(stop_signals, previous_stop_actions, on_stop, true);
}

void resume_stop(int code) noexcept {
    ::sigaction(code, &previous_stop_actions[index_of(stop_signals, code)], nullptr);
    ::raise(code);
}

FaultStack::FaultStack() noexcept {
    const std::size_t size =
        std::max<std::size_t>(64 * 1024, static_cast<std::size_t>(MINSIGSTKSZ));
    stack_.reset(new (std::nothrow) std::byte[size]);
    if (!stack_) return;
    // By member: the fields' order differs between systems.
    stack_t alternate{};
    alternate.ss_sp = stack_.get();
    alternate.ss_size = size;
    stack_t replaced{};
    if (::sigaltstack(&alternate, &replaced) != 0) {
        stack_.reset();
        return;
    }
    replaced_start_ = replaced.ss_sp;
    replaced_size_ = replaced.ss_size;
    replaced_flags_ = replaced.ss_flags;
}

FaultStack::~FaultStack() {
    if (!stack_) return;
    // Only a stack still ours is given back; a sanitizer may have its own.
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == stack_.get()) {
        stack_t replaced{};
        replaced.ss_sp = replaced_start_;
        replaced.ss_size = replaced_size_;
        replaced.ss_flags = replaced_flags_;
        static_cast<void>(::sigaltstack(&replaced, nullptr));
    }
}

}  // namespace verdict::platform
