#include "failure/terminate.hpp"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <typeinfo>

#include "platform/this_process.hpp"
#include "platform/thread.hpp"
#include "verdict/check.hpp"

namespace verdict {
namespace {

std::terminate_handler previous_terminate = nullptr;

thread_local const GiveUpPoint* give_up_point = nullptr;

// A stopping check threw on this thread (since its test began).
thread_local bool check_threw = false;

// Set in a child at its fork; read by checks, so it costs no system call.
std::atomic<bool> forked_child{false};

// The status of a forked child whose test failed, as of the runner's own.
constexpr int child_failure_status = 101;

// Whether std::terminate runs for a failed check's exception: one in hand,
// or one still in flight, as when the compiler calls std::terminate
// straight from a noexcept function that a check's exception reached.
bool ended_by_check() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type != nullptr) return *type == typeid(detail::EndTest);
    return check_threw && std::uncaught_exceptions() > 0;
}

[[noreturn]] void on_terminate() {
    if (ended_by_check()) {
        // A forked child's check reports and exits before it throws; this is
        // for a child whose own handler ran first.
        if (in_forked_child()) platform::exit_now(child_failure_status);
        if (const GiveUpPoint* point = give_up_point) {
            give_up_point = nullptr;
            point->hand_over();
            platform::end_current_thread();
        }
        // A thread of no test, or a test's own thread: the failure is
        // reported and counted already, so only that thread ends.
        if (!platform::on_main_thread()) platform::end_current_thread();
    }
    if (previous_terminate != nullptr) previous_terminate();
    std::abort();
}

}  // namespace

void install_terminate_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        previous_terminate = std::set_terminate(on_terminate);
        platform::on_fork_in_child([] { forked_child.store(true, std::memory_order_relaxed); });
    });
}

GiveUpPoint::GiveUpPoint(HandOver on_give_up, void* context) noexcept
    : hand_over_(on_give_up), context_(context), previous_(give_up_point) {
    give_up_point = this;
    check_threw = false;
}

GiveUpPoint::~GiveUpPoint() {
    give_up_point = previous_;
}

void GiveUpPoint::hand_over() const noexcept {
    hand_over_(context_);
}

void note_check_throw() noexcept {
    check_threw = true;
}

bool in_forked_child() noexcept {
    return forked_child.load(std::memory_order_relaxed);
}

}  // namespace verdict
