#include "failure/fatal_signal.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "capture/capture.hpp"
#include "failure/crash_report.hpp"
#include "platform/fault.hpp"
#include "platform/this_process.hpp"

namespace verdict {
namespace {

constexpr std::string_view received = "` received ";
constexpr std::string_view was_running = "` was running at ";

constexpr int failure_status = 101;

std::atomic<bool> run_under_way{false};

std::atomic<FatalSignalObserver> observer{nullptr};

// Pieces of the report being written, and a stop that waits for them.
std::atomic<int> report_writes{0};
std::atomic<const platform::Fatal*> waiting_stop{nullptr};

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

// A fault on a thread of no test: the test lines name only bystanders.
void describe_thread_of_no_test(const platform::Fatal& fault) {
    if (runs_a_test()) return;
    if (fault.address != nullptr && below_own_stack(fault.address)) {
        write_error_line("a thread that belongs to no test overflowed its stack: ", fault.name);
    } else {
        write_error_line("a thread that belongs to no test received ", fault.name);
    }
}

void on_fault(const platform::Fatal& fault) noexcept {
    const FatalSignalObserver observe = observer.load();
    if (observe != nullptr && observe(fault.code)) return;
    report_once([&] {
        describe_thread_of_no_test(fault);
        write_crash_report(received, was_running, fault.name);
    });
}

// Ends the process by the stop `stop`, after the report.
void stop_now(const platform::Fatal& stop) noexcept {
    report_once([&] { write_crash_report(was_running, was_running, stop.name); });
    platform::resume_stop(stop.code);
}

void on_stop(const platform::Fatal& stop) noexcept {
    const platform::Fatal* none = nullptr;
    // The writer stops once its piece is whole; a second stop is at once.
    if (report_writes.load() > 0 && waiting_stop.compare_exchange_strong(none, &stop)) return;
    stop_now(stop);
}

// An exit while tests run would give the status its caller chose.
void end_run_by(std::string_view exit) noexcept {
    if (!run_under_way.load()) return;
    report_once([&] { write_crash_report("` called ", was_running, exit); });
    flush_standard_output();
    platform::exit_now(failure_status);
}

void exit_hook() {
    end_run_by("exit");
}

void quick_exit_hook() {
    end_run_by("quick_exit");
}

}  // namespace

void install_fatal_signal_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        prepare_thread_for_signals();
        platform::catch_faults(on_fault, on_stop);
        std::atexit(exit_hook);
        platform::on_quick_exit(quick_exit_hook);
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
    if (const platform::Fatal* stop = waiting_stop.exchange(nullptr); stop != nullptr) {
        stop_now(*stop);
    }
}

}  // namespace verdict
