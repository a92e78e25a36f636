#include "failure/running_tests.hpp"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "capture/capture.hpp"
#include "platform/fault.hpp"
#include "platform/thread_start.hpp"
#include "verdict/thread.hpp"

namespace verdict {
namespace {

struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<const std::string_view*> test{nullptr};
    std::atomic<OutputBuffer* const*> output{nullptr};
    std::atomic<bool> worker{false};
    // Set before the slot is published, never after.
    Slot* next = nullptr;
};

// The newest slot; each links to the one made before it.
std::atomic<Slot*> newest_slot{nullptr};

// Owns the slots. Only threads that start take the lock; handlers follow
// the links. Never destroyed: threads still running at exit, and the
// thread-local cleanup of each, use their slots after static destructors.
std::mutex slots_lock;
std::vector<std::unique_ptr<Slot>>& owned_slots() {
    static auto& slots = *new std::vector<std::unique_ptr<Slot>>;
    return slots;
}

std::atomic<std::size_t> unnamed{0};

// Plain, so a handler can read them without running any initialisation.
thread_local Slot* own_slot = nullptr;
thread_local const std::byte* stack_low = nullptr;

Slot* reuse_free_slot() noexcept {
    for (Slot* slot = newest_slot.load(std::memory_order_acquire); slot != nullptr;
         slot = slot->next) {
        if (!slot->taken.exchange(true, std::memory_order_acq_rel)) return slot;
    }
    return nullptr;
}

Slot* new_slot() noexcept {
    try {
        auto slot = std::make_unique<Slot>();
        slot->taken.store(true, std::memory_order_relaxed);
        const std::lock_guard guard(slots_lock);
        owned_slots().push_back(std::move(slot));
        Slot* added = owned_slots().back().get();
        added->next = newest_slot.load(std::memory_order_relaxed);
        newest_slot.store(added, std::memory_order_release);
        return added;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A thread's slot and fault stack, held until the thread ends.
class ThreadSetup {
  public:
    ThreadSetup() noexcept {
        own_slot = reuse_free_slot();
        if (own_slot == nullptr) own_slot = new_slot();
        stack_low = static_cast<const std::byte*>(platform::current_stack_low());
    }

    ~ThreadSetup() {
        // The slot is free for another thread, but stays this thread's to
        // read: an exit ends this thread's thread-locals before the exit
        // hooks name the running tests.
        if (own_slot != nullptr) own_slot->taken.store(false, std::memory_order_release);
    }

    ThreadSetup(const ThreadSetup&) = delete;
    ThreadSetup& operator=(const ThreadSetup&) = delete;

  private:
    const platform::FaultStack stack_;
};

// Marks the calling thread as running `name` until `leave`.
void enter(const std::string_view* name, bool worker) noexcept {
    prepare_thread_for_signals();
    if (own_slot == nullptr) {
        unnamed.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    own_slot->worker.store(worker, std::memory_order_relaxed);
    own_slot->output.store(capture_sink_address(), std::memory_order_relaxed);
    own_slot->test.store(name, std::memory_order_release);
}

void leave() noexcept {
    if (own_slot == nullptr) {
        unnamed.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    own_slot->test.store(nullptr, std::memory_order_release);
}

}  // namespace

void prepare_thread_for_signals() noexcept {
    thread_local const ThreadSetup setup;
}

void for_each_running(void (*visit)(const RunningView&, void*), void* context) noexcept {
    for (const Slot* slot = newest_slot.load(std::memory_order_acquire); slot != nullptr;
         slot = slot->next) {
        const std::string_view* test = slot->test.load(std::memory_order_acquire);
        if (test == nullptr) continue;
        OutputBuffer* const* output = slot->output.load(std::memory_order_relaxed);
        visit({*test, slot == own_slot, slot->worker.load(std::memory_order_relaxed),
               output == nullptr ? nullptr : *output},
              context);
    }
}

bool runs_a_test() noexcept {
    return own_slot != nullptr && own_slot->test.load(std::memory_order_relaxed) != nullptr;
}

const std::string_view* running_test_name() noexcept {
    if (own_slot == nullptr || own_slot->worker.load(std::memory_order_relaxed)) return nullptr;
    return own_slot->test.load(std::memory_order_relaxed);
}

std::size_t unnamed_running_tests() noexcept {
    return unnamed.load(std::memory_order_relaxed);
}

bool below_own_stack(const void* address) noexcept {
    // Guard pages sit below the stack; a frame may step well past them.
    constexpr std::ptrdiff_t reach = 1 << 20;
    if (stack_low == nullptr) return false;
    const auto* at = static_cast<const std::byte*>(address);
    return at < stack_low + 4096 && stack_low - at < reach;
}

RunningTest::RunningTest(const std::string_view& name) noexcept {
    enter(&name, false);
}

RunningTest::~RunningTest() {
    leave();
}

namespace detail {

const std::string_view* running_test_name() noexcept {
    return own_slot == nullptr ? nullptr : own_slot->test.load(std::memory_order_relaxed);
}

TestWorker::TestWorker(const std::string_view* name) noexcept : name_(name) {
    if (name_ != nullptr) {
        enter(name_, true);
    } else {
        prepare_thread_for_signals();
    }
}

TestWorker::~TestWorker() {
    if (name_ != nullptr) leave();
}

}  // namespace detail

// Every thread the process starts gets its fault stack first.
void platform::on_thread_start() noexcept {
    prepare_thread_for_signals();
}

}  // namespace verdict
