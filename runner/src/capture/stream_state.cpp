#include "capture/stream_state.hpp"

#include <atomic>
#include <iostream>
#include <mutex>

namespace verdict {
namespace {

// The streams as the run found them; set once, before any test starts.
std::array<StreamState, 3> baseline;
std::atomic<bool> baseline_taken{false};

}  // namespace

std::array<std::ostream*, 3> standard_streams() {
    return {&std::cout, &std::cerr, &std::clog};
}

namespace {

std::mutex watch_lock;
// Tests that run now; guarded by watch_lock.
std::size_t running = 0;

// Puts back the field where it differs from the baseline; whether it did.
template <class Field, class Apply>
bool settle(std::size_t stream, const StreamState& now, Field StreamState::*field, Apply apply) {
    const Field& base = baseline[stream].*field;
    if (now.*field == base) return false;
    apply(base);
    return true;
}

// The buffer first, as setting it clears the error state; the error state
// before the exceptions mask, so that neither throws.
void settle(std::size_t index) {
    std::ostream& stream = *standard_streams()[index];
    const StreamState now = StreamState::of(stream);
    try {
        settle(index, now, &StreamState::buffer, [&](auto v) { stream.rdbuf(v); });
        settle(index, now, &StreamState::tie, [&](auto v) { stream.tie(v); });
        settle(index, now, &StreamState::locale, [&](const auto& v) { stream.imbue(v); });
        settle(index, now, &StreamState::flags, [&](auto v) { stream.flags(v); });
        settle(index, now, &StreamState::precision, [&](auto v) { stream.precision(v); });
        settle(index, now, &StreamState::width, [&](auto v) { stream.width(v); });
        settle(index, now, &StreamState::fill, [&](auto v) { stream.fill(v); });
        settle(index, now, &StreamState::state, [&](auto v) { stream.clear(v); });
        settle(index, now, &StreamState::exceptions, [&](auto v) { stream.exceptions(v); });
    } catch (const std::ios_base::failure&) {
        // The mask met a state it throws on; the state stays as it was put.
    }
}

// Called under watch_lock, with no test running.
void settle_all() noexcept {
    if (!baseline_taken.load(std::memory_order_acquire)) return;
    for (std::size_t i = 0; i < baseline.size(); ++i) settle(i);
}

}  // namespace

StreamState StreamState::of(std::ostream& stream) {
    return {stream.flags(),  stream.precision(),  stream.width(),
            stream.fill(),   stream.exceptions(), stream.rdstate(),
            stream.getloc(), stream.rdbuf(),      stream.tie()};
}

void take_stream_baseline() {
    const auto streams = standard_streams();
    // Reading the fill also settles it, so later reads change nothing.
    for (std::size_t i = 0; i < streams.size(); ++i) baseline[i] = StreamState::of(*streams[i]);
    baseline_taken.store(true, std::memory_order_release);
}

StreamWatch::StreamWatch() noexcept {
    const std::lock_guard guard(watch_lock);
    if (running++ == 0) settle_all();
}

StreamWatch::~StreamWatch() {
    const std::lock_guard guard(watch_lock);
    if (--running == 0) settle_all();
}

}  // namespace verdict
