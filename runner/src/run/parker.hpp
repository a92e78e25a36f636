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
// answers within a few hand-offs' time: then it saves both threads a sleep
// and a wake-up, which cost more than the spin.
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

// Whether a wait begins with a spin, for the one thread that waits. A spin
// that ran out means the other side did not get a processor in time (other
// processes want them too): the next waits sleep at once, twice as many after
// each such spin, until a spin is answered again.
class SpinGate {
  public:
    [[nodiscard]] bool open() {
        if (closed_for_ == 0) return true;
        --closed_for_;
        return false;
    }

    void answered(bool in_time) {
        if (in_time) {
            backoff_ = 1;
            return;
        }
        closed_for_ = backoff_;
        if (backoff_ < max_backoff) backoff_ *= 2;
    }

    // Spins for up to `limit` until `ready()` when the gate is open, and
    // notes whether it was answered; true when it was.
    template <class Ready>
    [[nodiscard]] bool spin(Ready ready, std::chrono::nanoseconds limit) {
        if (!open()) return false;
        const bool in_time = spin_until(ready, limit);
        answered(in_time);
        return in_time;
    }

  private:
    static constexpr unsigned max_backoff = 1024;
    unsigned closed_for_ = 0;
    unsigned backoff_ = 1;
};

}  // namespace verdict
