#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "events/events.hpp"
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
        reader_.unpark();
    }

    // The next result, or nothing when `deadline` passed first.
    std::optional<Item> pop(std::optional<std::chrono::steady_clock::time_point> deadline) {
        for (;;) {
            {
                const std::lock_guard guard(mutex_);
                if (!items_.empty()) {
                    Item item = std::move(items_.front());
                    items_.pop_front();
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
    Parker reader_;
};

}  // namespace verdict
