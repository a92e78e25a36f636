#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/outcome.hpp"
#include "failure/failure_point.hpp"

namespace verdict::isolation {

// What a worker tells its supervisor, one event per frame. `test` is the
// test's place in the list the supervisor assigned.
struct WireEvent {
    enum class Kind : std::uint8_t {
        Started,   // the test's body is about to run
        Output,    // `text` is more of the test's captured output; to test
                   // `all_shipped`, the last of every running test's output
        Finished,  // the test's outcome, with the rest of its output in `text`
        Ended,     // the test's thread ended the worker: `code` is the signal, or an exit below
        Strays,    // the worker's last word: `code` checks failed on threads of no test
    };

    // The `code` of an Ended event for a call of exit or quick_exit.
    static constexpr std::int32_t called_exit = -1;
    static constexpr std::int32_t called_quick_exit = -2;
    // The `test` of the Output event that answers a request for output.
    static constexpr std::uint32_t all_shipped = 0xffffffff;

    Kind kind = Kind::Started;
    std::uint32_t test = 0;
    std::int32_t code = 0;
    Outcome outcome;
    std::optional<std::int64_t> exec_ns;
    std::optional<std::int64_t> duration_ns;  // Finished: how long the test ran
    std::optional<FailurePoint> failure;      // Finished: the first failed check
    std::string text;
};

// What a worker runs: the names of its tests in order, on up to `threads` at once.
struct Assignment {
    std::size_t threads = 1;
    std::vector<std::string> names;
};

[[nodiscard]] std::string serialise(const Assignment& assignment);
[[nodiscard]] std::optional<Assignment> parse_assignment(std::string_view bytes);

// Appends the frame of `event` to `out`: its length, then its fields.
void encode(const WireEvent& event, std::string& out);

// The same for an event without text or outcome, into a fixed buffer a
// signal handler can use; returns the frame's length.
constexpr std::size_t small_frame_size = 64;
std::size_t encode_small(WireEvent::Kind kind, std::uint32_t test, std::int32_t code,
                         char (&out)[small_frame_size]) noexcept;

// The head of a frame whose text, `text_size` bytes, the caller writes
// right after it: for a signal handler, which cannot gather it in one piece.
std::size_t encode_head(WireEvent::Kind kind, std::uint32_t test, std::size_t text_size,
                        char (&out)[small_frame_size]) noexcept;

// Cuts a byte stream into events. Bytes of a frame still incomplete wait
// for the rest; a frame that never completes (its writer died) is never
// decoded, so it cannot corrupt a report.
class FrameReader {
  public:
    void feed(std::string_view bytes);
    // The next complete event, if any; a malformed frame ends the stream.
    [[nodiscard]] std::optional<WireEvent> next();
    [[nodiscard]] bool broken() const { return broken_; }

  private:
    std::string pending_;
    std::size_t read_ = 0;
    bool broken_ = false;
};

}  // namespace verdict::isolation
