#include "failure/fatal_signal.hpp"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "capture/capture.hpp"
#include "failure/crash_report.hpp"

namespace verdict {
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

constexpr std::array<HandledSignal, 2> stop_signals{{
    {SIGINT, "SIGINT (interrupt)"},
    {SIGTERM, "SIGTERM (termination)"},
}};

constexpr std::string_view received = "` received ";
constexpr std::string_view was_running = "` was running at ";

// The actions the handlers replaced, one per handled signal.
std::array<struct sigaction, fault_signals.size()> previous_fault_actions{};
std::array<struct sigaction, stop_signals.size()> previous_stop_actions{};

constexpr int failure_status = 101;

std::atomic<bool> run_under_way{false};

std::atomic<FatalSignalObserver> observer{nullptr};

// Pieces of the report being written, and a stop that waits for them.
std::atomic<int> report_writes{0};
std::atomic<int> waiting_stop{0};

// The first handler writes the report; one on another thread waits for it.
enum Phase : int { Quiet, Writing, Written };
std::atomic<int> phase{Quiet};

template <class Write>
void report_once(Write&& write) noexcept {
    int quiet = Quiet;
    if (phase.compare_exchange_strong(quiet, Writing)) {
        write();
        phase.store(Written);
    } else {
        while (phase.load() == Writing) {
        }
    }
}

template <std::size_t N>
std::size_t index_of(const std::array<HandledSignal, N>& signals, int number) {
    std::size_t index = 0;
    while (signals[index].number != number) ++index;
    return index;
}

// A fault on a thread of no test: the test lines name only bystanders.
void describe_thread_of_no_test(int number, const siginfo_t* info, std::string_view name) {
    if (runs_a_test()) return;
    if (number == SIGSEGV && info != nullptr && below_own_stack(info->si_addr)) {
        write_error_line("a thread that belongs to no test overflowed its stack: ", name);
    } else {
        write_error_line("a thread that belongs to no test received ", name);
    }
}

void on_fault(int number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    const std::size_t index = index_of(fault_signals, number);
    const std::string_view name = fault_signals[index].name;
    const FatalSignalObserver observe = observer.load();
    if (observe == nullptr || !observe(number)) {
        report_once([&] {
            describe_thread_of_no_test(number, info, name);
            write_crash_report(received, was_running, name);
        });
    }
    ::sigaction(number, &previous_fault_actions[index], nullptr);
    // A fault happens again when the handler returns; a sent signal (an
    // abort, a raise) is sent again, and waits until the handler returns.
    if (info == nullptr || info->si_code <= 0) ::raise(number);
    errno = saved_errno;
}

// Ends the process by the stop signal `number`, after the report.
void stop_now(int number) noexcept {
    const std::size_t index = index_of(stop_signals, number);
    report_once([&] { write_crash_report(was_running, was_running, stop_signals[index].name); });
    ::sigaction(number, &previous_stop_actions[index], nullptr);
    ::raise(number);
}

void on_stop(int number, siginfo_t*, void*) {
    const int saved_errno = errno;
    int none = 0;
    // The writer stops once its piece is whole; a second stop is at once.
    if (report_writes.load() > 0 && waiting_stop.compare_exchange_strong(none, number)) {
        errno = saved_errno;
        return;
    }
    stop_now(number);
    errno = saved_errno;
}

// An exit while tests run would give the status its caller chose.
void end_run_by(std::string_view exit) noexcept {
    if (!run_under_way.load()) return;
    report_once([&] { write_crash_report("` called ", was_running, exit); });
    flush_standard_output();
    ::_exit(failure_status);
}

void exit_hook() {
    end_run_by("exit");
}

void quick_exit_hook() {
    end_run_by("quick_exit");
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
        ::sigaction(signals[i].number, nullptr, &previous[i]);
        // A process started to ignore a stop (a background job) goes on ignoring it.
        if (stop && previous[i].sa_handler == SIG_IGN) continue;
        ::sigaction(signals[i].number, &action, nullptr);
    }
}

}  // namespace

void install_fatal_signal_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        prepare_thread_for_signals();
        install(fault_signals, previous_fault_actions, on_fault, false);
        install(stop_signals, previous_stop_actions, on_stop, true);
        std::atexit(exit_hook);
        std::at_quick_exit(quick_exit_hook);
    });
}

void observe_fatal_signals(FatalSignalObserver observe) noexcept {
    observer.store(observe);
}

RunUnderWay::RunUnderWay() noexcept {
    run_under_way.store(true);
}

RunUnderWay::~RunUnderWay() {
    run_under_way.store(false);
}

ReportWrite::ReportWrite() noexcept {
    report_writes.fetch_add(1);
}

ReportWrite::~ReportWrite() {
    if (report_writes.fetch_sub(1) != 1) return;
    if (const int stop = waiting_stop.exchange(0); stop != 0) stop_now(stop);
}

}  // namespace verdict
