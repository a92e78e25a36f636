#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace verdict::platform {

// Sleeps while `word` holds `expected`, until wake_one on the same word or
// `timeout` has passed (none: no limit). May return early or spuriously.
void wait_on_address(std::atomic<std::int32_t>& word, std::int32_t expected,
                     std::optional<std::chrono::nanoseconds> timeout) noexcept;

// Wakes one thread sleeping in wait_on_address on `word`.
void wake_one(std::atomic<std::int32_t>& word) noexcept;

}  // namespace verdict::platform
