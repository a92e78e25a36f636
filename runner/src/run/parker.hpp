#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace verdict {

// Puts one thread to sleep until another wakes it. A wake-up goes to the
// system only when the thread really sleeps; one that comes first is kept,
// so the next park returns at once.
class Parker {
  public:
    using Clock = std::chrono::steady_clock;

    // Sleeps until unpark() or `deadline`; may return early, so callers
    // check their condition again.
    void park(std::optional<Clock::time_point> deadline = std::nullopt);

    void unpark();

    // Whether the owner sleeps, or is about to: a hint, never a promise.
    [[nodiscard]] bool parked() const { return state_.load(std::memory_order_relaxed) == sleeping; }

  private:
    static constexpr std::int32_t sleeping = -1;
    static constexpr std::int32_t empty = 0;
    static constexpr std::int32_t notified = 1;

    std::atomic<std::int32_t> state_{empty};
};

// Spins until `ready()` holds or `limit` has passed; true when it holds.
// Worth it only while the thread it waits for runs on another processor and
// answers sooner than a sleep and a wake-up would take.
template <class Ready>
[[nodiscard]] bool spin_until(Ready ready, std::chrono::nanoseconds limit) {
    const auto end = Parker::Clock::now() + limit;
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (Parker::Clock::now() >= end) return ready();
    }
}

}  // namespace verdict
