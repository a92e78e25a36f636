#include "failure/fatal_signal.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <mutex>

#include "console/write_all.hpp"

namespace verdict {
namespace {

struct FatalSignal {
    int number;
    std::string_view name;
};

constexpr std::array<FatalSignal, 5> fatal_signals{{
    {SIGSEGV, "SIGSEGV (segmentation fault)"},
    {SIGBUS, "SIGBUS (bus error)"},
    {SIGFPE, "SIGFPE (arithmetic exception)"},
    {SIGILL, "SIGILL (illegal instruction)"},
    {SIGABRT, "SIGABRT (abort)"},
}};

// The actions the handlers replaced, one per fatal signal.
std::array<struct sigaction, fatal_signals.size()> previous_actions{};

// One slot per test thread: what it runs, for the handlers to read. A
// fixed table, because a handler may not allocate or lock.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<const std::string_view*> test{nullptr};
};
constexpr std::size_t slot_count = 1024;
std::array<Slot, slot_count> slots;

// The calling thread's slot; plain, so a handler can read it without
// running any initialisation.
thread_local Slot* own_slot = nullptr;

// The first handler writes the lines; a second thread's fault waits for them.
enum Phase : int { Quiet, Writing, Written };
std::atomic<int> phase{Quiet};

// A thread's slot and alternate signal stack, held until the thread ends.
class ThreadSetup {
  public:
    ThreadSetup() noexcept {
        for (Slot& slot : slots) {
            if (!slot.taken.exchange(true, std::memory_order_acq_rel)) {
                own_slot = &slot;
                break;
            }
        }
        const std::size_t size = std::max<std::size_t>(64 * 1024, MINSIGSTKSZ);
        stack_.reset(new (std::nothrow) std::byte[size]);
        if (!stack_) return;
        const stack_t alternate{stack_.get(), 0, size};
        if (::sigaltstack(&alternate, &replaced_) != 0) stack_.reset();
    }

    ~ThreadSetup() {
        if (stack_) {
            // Only a stack still ours is given back; a sanitizer may have its own.
            stack_t current{};
            if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == stack_.get()) {
                static_cast<void>(::sigaltstack(&replaced_, nullptr));
            }
        }
        if (own_slot != nullptr) {
            own_slot->test.store(nullptr, std::memory_order_relaxed);
            own_slot->taken.store(false, std::memory_order_release);
            own_slot = nullptr;
        }
    }

    ThreadSetup(const ThreadSetup&) = delete;
    ThreadSetup& operator=(const ThreadSetup&) = delete;

  private:
    std::unique_ptr<std::byte[]> stack_;
    stack_t replaced_{};
};

// "error: test `NAME` {how} SIGNAL", in one write.
void write_line(std::string_view name, std::string_view how, std::string_view signal) {
    constexpr std::string_view before = "error: test `";
    std::array<iovec, 5> pieces{{
        {const_cast<char*>(before.data()), before.size()},
        {const_cast<char*>(name.data()), name.size()},
        {const_cast<char*>(how.data()), how.size()},
        {const_cast<char*>(signal.data()), signal.size()},
        {const_cast<char*>("\n"), 1},
    }};
    static_cast<void>(write_all(STDERR_FILENO, pieces));
}

void name_running_tests(std::string_view signal) {
    for (const Slot& slot : slots) {
        const std::string_view* test = slot.test.load(std::memory_order_acquire);
        if (test == nullptr) continue;
        write_line(*test, &slot == own_slot ? "` received " : "` was running at ", signal);
    }
}

void on_fatal_signal(int number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    std::size_t index = 0;
    while (fatal_signals[index].number != number) ++index;
    int quiet = Quiet;
    if (phase.compare_exchange_strong(quiet, Writing)) {
        name_running_tests(fatal_signals[index].name);
        phase.store(Written);
    } else {
        while (phase.load() == Writing) {
        }
    }
    ::sigaction(number, &previous_actions[index], nullptr);
    // A fault happens again when the handler returns; a sent signal (an
    // abort, a raise) is sent again, and waits until the handler returns.
    if (info == nullptr || info->si_code <= 0) ::raise(number);
    errno = saved_errno;
}

}  // namespace

void install_fatal_signal_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = on_fatal_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // A reader gone from standard error must not end the process first.
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGPIPE);
        for (std::size_t i = 0; i < fatal_signals.size(); ++i) {
            ::sigaction(fatal_signals[i].number, &action, &previous_actions[i]);
        }
    });
}

RunningTest::RunningTest(const std::string_view& name) noexcept {
    thread_local const ThreadSetup setup;
    if (own_slot != nullptr) own_slot->test.store(&name, std::memory_order_release);
}

RunningTest::~RunningTest() {
    if (own_slot != nullptr) own_slot->test.store(nullptr, std::memory_order_release);
}

}  // namespace verdict
