#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "formats/events.hpp"

namespace verdict {

// Results travel from test threads to the main thread.
class ResultChannel {
  public:
    void push(std::size_t index, TestResult result) {
        {
            const std::lock_guard guard(mutex_);
            items_.emplace_back(index, std::move(result));
        }
        ready_.notify_one();
    }

    // The next result, or nothing when `deadline` passed first.
    std::optional<std::pair<std::size_t, TestResult>> pop(
        std::optional<std::chrono::steady_clock::time_point> deadline) {
        std::unique_lock lock(mutex_);
        const auto has_item = [this] { return !items_.empty(); };
        if (deadline) {
            if (!ready_.wait_until(lock, *deadline, has_item)) return std::nullopt;
        } else {
            ready_.wait(lock, has_item);
        }
        auto item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<std::size_t, TestResult>> items_;
};

}  // namespace verdict
