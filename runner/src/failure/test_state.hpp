#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture.hpp"
#include "failure/failure_point.hpp"
#include "failure/report.hpp"
#include "verdict/source_position.hpp"
#include "verdict/thread.hpp"

namespace verdict {

// What the checks of one running test have found. The test's own thread and
// every verdict::thread it starts share it, with the test's capture buffer.
class TestState {
  public:
    // `capture` is null when the test's output is not captured; `spill`
    // hears of every write into it.
    TestState(OutputBuffer* capture, SourcePosition test_position, std::string_view name = {},
              CaptureSpill* spill = nullptr)
        : capture_(capture), spill_(spill), position_(test_position), name_(name) {}
    TestState(const TestState&) = delete;
    TestState& operator=(const TestState&) = delete;

    // Marks the test failed. The first failure's text is the test's payload;
    // an absent text is a payload that is not text, of type `type`.
    void mark_failed(std::optional<std::string_view> text, std::string_view type = {});
    // The same, remembering where the failure was found.
    void mark_failed_at(std::string_view text, SourcePosition where);
    void mark_skipped(std::string_view reason);

    [[nodiscard]] bool failed() const;
    // The first failure's payload text, or the type of a payload that is not text.
    [[nodiscard]] std::optional<std::string> payload_text() const;
    [[nodiscard]] std::string payload_type() const;
    [[nodiscard]] std::optional<std::string> skip_reason() const;
    // The first failure, when it had a text and a place.
    [[nodiscard]] std::optional<FailurePoint> first_failure() const;

    [[nodiscard]] OutputBuffer* capture() const { return capture_; }
    [[nodiscard]] std::mutex& capture_lock() { return capture_lock_; }
    [[nodiscard]] CaptureSpill* capture_spill() const { return spill_; }
    [[nodiscard]] SourcePosition position() const { return position_; }
    [[nodiscard]] std::string_view name() const { return name_; }

  private:
    mutable std::mutex lock_;
    bool failed_ = false;
    std::optional<std::string> payload_text_;
    std::string payload_type_;
    std::optional<std::string> skip_reason_;
    std::optional<FailurePoint> first_failure_;
    OutputBuffer* capture_;
    CaptureSpill* spill_;
    std::mutex capture_lock_;
    SourcePosition position_;
    std::string_view name_;
};

// While it lives, the calling thread works for `state`'s test: its checks mark
// that test and its output goes to that test's capture buffer.
class ScopedTestState {
  public:
    explicit ScopedTestState(TestState& state);
    ~ScopedTestState();
    ScopedTestState(const ScopedTestState&) = delete;
    ScopedTestState& operator=(const ScopedTestState&) = delete;

  private:
    TestState* previous_;
    std::optional<ScopedCapture> capture_;
};

// The test the calling thread works for is detail::current_test() (declared
// in verdict/thread.hpp, whose threads take it along).

// Marks the current test failed with the text of a failed check (or counts
// against the run on a thread of no test) and writes its report.
void record_check_failure(std::string_view message, SourcePosition where);

// Told of each failed check of a test, on the thread that found it, after its
// report is written. Set once, before any test starts.
using CheckFailureHook = void (*)(std::string_view test, std::string_view message,
                                  SourcePosition where);
void set_check_failure_hook(CheckFailureHook hook) noexcept;

// Records the exception being handled as a failure of the current test (or of
// the run, on a thread that works for no test), with its report. A failed
// check's own exception is already recorded and adds nothing.
void record_current_exception(SourcePosition where);

// A forked child leaves a test body here: it exits at once, touching nothing
// of the runner's, with status 101 when the body `failed` or a check failed
// in the child, else 0.
[[noreturn]] void leave_forked_child(bool failed) noexcept;

// Failed checks on threads that work for no test; each makes the run fail.
[[nodiscard]] std::size_t stray_failure_count();

// Counts failed checks that other processes of the run (isolated workers)
// saw on threads that work for no test.
void add_stray_failures(std::size_t count) noexcept;

// Lets a failed check end a thread that works for no test, or give up a
// test's thread, without ending the process (the exception it throws has
// nowhere to go there), and takes the memory reserve; idempotent.
void install_stray_failure_handler();

}  // namespace verdict
