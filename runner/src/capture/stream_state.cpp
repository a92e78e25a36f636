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
    // test can have changed it; whether it did.
    template <class Field, class Apply>
    static bool settle(std::size_t stream, const StreamState& now, Field StreamState::*field,
                       Apply apply) {
        const Field& base = baseline[stream].*field;
        if (now.*field == base || !nobody_changed(stream, field, now.*field)) return false;
        apply(base);
        return true;
    }

    // The buffer first, as setting it clears the error state; the error
    // state before the exceptions mask, so that neither throws. Returns the
    // stream's state after.
    static StreamState settle(std::size_t index) {
        std::ostream& stream = *standard_streams()[index];
        StreamState now = StreamState::of(stream);
        bool put_back = false;
        try {
            put_back |= settle(index, now, &StreamState::buffer, [&](auto v) { stream.rdbuf(v); });
            put_back |= settle(index, now, &StreamState::tie, [&](auto v) { stream.tie(v); });
            put_back |=
                settle(index, now, &StreamState::locale, [&](const auto& v) { stream.imbue(v); });
            put_back |= settle(index, now, &StreamState::flags, [&](auto v) { stream.flags(v); });
            put_back |=
                settle(index, now, &StreamState::precision, [&](auto v) { stream.precision(v); });
            put_back |= settle(index, now, &StreamState::width, [&](auto v) { stream.width(v); });
            put_back |= settle(index, now, &StreamState::fill, [&](auto v) { stream.fill(v); });
            put_back |= settle(index, now, &StreamState::state, [&](auto v) { stream.clear(v); });
            put_back |=
                settle(index, now, &StreamState::exceptions, [&](auto v) { stream.exceptions(v); });
        } catch (const std::ios_base::failure&) {
            // A mask a running test keeps met the state put back; the
            // state stays as it was put.
            put_back = true;
        }
        if (put_back) now = StreamState::of(stream);
        return now;
    }

    // Settles every stream; `found`, when given, gets each one's state after.
    static void settle_all(std::array<StreamState, 3>* found = nullptr) noexcept {
        const bool settling = baseline_taken.load(std::memory_order_acquire);
        for (std::size_t i = 0; i < baseline.size(); ++i) {
            if (settling) {
                StreamState after = settle(i);
                if (found != nullptr) (*found)[i] = std::move(after);
            } else if (found != nullptr) {
                (*found)[i] = StreamState::of(*standard_streams()[i]);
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
    StreamWatchers::settle_all(&found_);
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
