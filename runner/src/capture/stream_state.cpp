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

// The running tests, in a list threaded through their watches, so that
// starting a test allocates nothing.
struct StreamWatchers {
    static inline std::mutex lock;
    static inline StreamWatch* first = nullptr;

    // Whether every running test found `value` in the field when it started,
    // so that none of them can have made it.
    template <class Field>
    static bool nobody_changed(std::size_t stream, Field StreamState::*field, const Field& value) {
        for (const StreamWatch* watch = first; watch != nullptr; watch = watch->next_) {
            if (!(watch->found_[stream].*field == value)) return false;
        }
        return true;
    }

    // Puts back the field where it differs from the baseline and no running
    // test can have changed it.
    template <class Field, class Apply>
    static void settle(std::size_t stream, const StreamState& now, Field StreamState::*field,
                       Apply apply) {
        const Field& base = baseline[stream].*field;
        if (now.*field == base || !nobody_changed(stream, field, now.*field)) return;
        apply(base);
    }

    // The buffer first, as setting it clears the error state; the error
    // state before the exceptions mask, so that neither throws.
    static void settle(std::size_t index) {
        std::ostream& stream = *standard_streams()[index];
        const StreamState now = StreamState::of(stream);
        settle(index, now, &StreamState::buffer, [&](auto v) { stream.rdbuf(v); });
        settle(index, now, &StreamState::tie, [&](auto v) { stream.tie(v); });
        settle(index, now, &StreamState::locale, [&](const auto& v) { stream.imbue(v); });
        settle(index, now, &StreamState::flags, [&](auto v) { stream.flags(v); });
        settle(index, now, &StreamState::precision, [&](auto v) { stream.precision(v); });
        settle(index, now, &StreamState::width, [&](auto v) { stream.width(v); });
        settle(index, now, &StreamState::fill, [&](auto v) { stream.fill(v); });
        settle(index, now, &StreamState::state, [&](auto v) { stream.clear(v); });
        settle(index, now, &StreamState::exceptions, [&](auto v) { stream.exceptions(v); });
    }

    static void settle_all() noexcept {
        if (!baseline_taken.load(std::memory_order_acquire)) return;
        for (std::size_t i = 0; i < baseline.size(); ++i) {
            try {
                settle(i);
            } catch (const std::ios_base::failure&) {
                // A mask a running test keeps met the state put back; the
                // state stays as it was put.
            }
        }
    }
};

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
    const std::lock_guard guard(StreamWatchers::lock);
    StreamWatchers::settle_all();
    const auto streams = standard_streams();
    for (std::size_t i = 0; i < streams.size(); ++i) found_[i] = StreamState::of(*streams[i]);
    next_ = StreamWatchers::first;
    if (next_ != nullptr) next_->previous_ = this;
    StreamWatchers::first = this;
}

StreamWatch::~StreamWatch() {
    const std::lock_guard guard(StreamWatchers::lock);
    if (previous_ != nullptr) {
        previous_->next_ = next_;
    } else {
        StreamWatchers::first = next_;
    }
    if (next_ != nullptr) next_->previous_ = previous_;
    StreamWatchers::settle_all();
}

}  // namespace verdict
