#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "events/events.hpp"
#include "run/spin_wait.hpp"

namespace verdict {

// Results travel from test threads to the main thread.
class ResultChannel {
  public:
    void push(std::size_t index, TestResult result) {
        {
            const std::lock_guard guard(mutex_);
            items_.emplace_back(index, std::move(result));
            count_.fetch_add(1, std::memory_order_release);
        }
        ready_.notify_one();
    }

    // The next result, or nothing when `deadline` passed first.
    std::optional<std::pair<std::size_t, TestResult>> pop(
        std::optional<std::chrono::steady_clock::time_point> deadline) {
        static_cast<void>(
            spin_until([this] { return count_.load(std::memory_order_acquire) > 0; }));
        std::unique_lock lock(mutex_);
        const auto has_item = [this] { return !items_.empty(); };
        if (deadline) {
            if (!ready_.wait_until(lock, *deadline, has_item)) return std::nullopt;
        } else {
            ready_.wait(lock, has_item);
        }
        auto item = std::move(items_.front());
        items_.pop_front();
        count_.fetch_sub(1, std::memory_order_relaxed);
        return item;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<std::size_t, TestResult>> items_;
    std::atomic<std::size_t> count_{0};
};

}  // namespace verdict
