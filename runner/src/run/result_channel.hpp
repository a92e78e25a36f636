#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "events/test_result.hpp"
#include "run/parker.hpp"

namespace verdict {

// Results travel from test threads to the main thread, the only reader.
class ResultChannel {
  public:
    using Item = std::pair<std::size_t, TestResult>;

    void push(std::size_t index, TestResult result) {
        {
            const std::lock_guard guard(mutex_);
            items_.emplace_back(index, std::move(result));
        }
        pending_.fetch_add(1, std::memory_order_release);
        reader_.unpark();
    }

    // The next result, or nothing when `deadline` passed first. Spins for
    // up to `spin` before it sleeps.
    std::optional<Item> pop(std::optional<std::chrono::steady_clock::time_point> deadline,
                            std::chrono::nanoseconds spin = {}) {
        if (spin.count() > 0) {
            static_cast<void>(spin_gate_.spin(
                [this] { return pending_.load(std::memory_order_acquire) > 0; }, spin));
        }
        for (;;) {
            {
                const std::lock_guard guard(mutex_);
                if (!items_.empty()) {
                    Item item = std::move(items_.front());
                    items_.pop_front();
                    pending_.fetch_sub(1, std::memory_order_relaxed);
                    return item;
                }
            }
            if (deadline && std::chrono::steady_clock::now() >= *deadline) return std::nullopt;
            reader_.park(deadline);
        }
    }

    // Whether the reader sleeps waiting for a result.
    [[nodiscard]] bool reader_parked() const { return reader_.parked(); }

  private:
    std::mutex mutex_;
    std::deque<Item> items_;
    std::atomic<std::size_t> pending_{0};
    Parker reader_;
    SpinGate spin_gate_;  // the reader's
};

}  // namespace verdict
