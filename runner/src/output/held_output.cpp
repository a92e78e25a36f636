#include "output/held_output.hpp"

#include <atomic>
#include <cstring>

#include "output/sink.hpp"
#include "platform/write.hpp"

namespace verdict {
namespace {

// Far longer than any test's name line; a longer one is written at once.
constexpr std::size_t capacity = 4096;

// Process-wide, as the crash handler that reads it is. The size is stored
// after the bytes and cleared before they change, so a handler that sees a
// size sees whole bytes.
struct Held {
    std::atomic<bool> enabled{false};
    platform::NativeHandle file{-1};
    std::atomic<std::size_t> size{0};
    char bytes[capacity] = {};
};

constinit Held held;

}  // namespace

OutputHolding::OutputHolding() noexcept {
    held.enabled.store(true, std::memory_order_relaxed);
}

OutputHolding::~OutputHolding() {
    held.enabled.store(false, std::memory_order_relaxed);
    try {
        release_held_output();
    } catch (const OutputError&) {
        // The next report write meets the same error and reports it.
        forget_held_output();
    }
}

bool holding_output() noexcept {
    return held.enabled.load(std::memory_order_relaxed);
}

bool hold_output(platform::NativeHandle file, std::string_view bytes) noexcept {
    if (!holding_output() || bytes.size() > capacity) return false;
    if (held.size.load(std::memory_order_relaxed) != 0) return false;
    held.file = file;
    std::memcpy(held.bytes, bytes.data(), bytes.size());
    held.size.store(bytes.size(), std::memory_order_release);
    return true;
}

std::string_view held_output(platform::NativeHandle file) noexcept {
    const std::size_t size = held.size.load(std::memory_order_acquire);
    if (size == 0 || held.file != file) return {};
    return {held.bytes, size};
}

void forget_held_output() noexcept {
    held.size.store(0, std::memory_order_release);
}

void release_held_output() {
    const std::size_t size = held.size.load(std::memory_order_acquire);
    if (size == 0) return;
    // The sink writes what is held before the bytes it is given.
    Sink(held.file).write(std::string_view());
}

void release_held_output_at_crash() noexcept {
    const std::size_t size = held.size.exchange(0, std::memory_order_acq_rel);
    std::size_t done = 0;
    while (done < size) {
        const std::ptrdiff_t written =
            platform::write_once(held.file, held.bytes + done, size - done);
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace verdict
