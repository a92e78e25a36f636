#include "failure/test_state.hpp"

#include <atomic>
#include <exception>
#include <new>

#include "failure/memory_reserve.hpp"
#include "failure/terminate.hpp"
#include "failure/thread_name.hpp"
#include "platform/this_process.hpp"
#include "platform/write.hpp"
#include "sections/section_path.hpp"
#include "verdict/check.hpp"
#include "verdict/thread.hpp"

namespace verdict {
namespace {

thread_local TestState* current_state = nullptr;

std::atomic<std::size_t> stray_failures{0};

std::atomic<CheckFailureHook> check_failure_hook{nullptr};

// A check failed in this forked child.
std::atomic<bool> child_failed{false};

constexpr int child_failure_status = 101;

// Marks the current test, or counts against the run on a thread of no test.
void mark_at(std::string_view text, SourcePosition where) {
    if (current_state != nullptr) {
        current_state->mark_failed_at(text, where);
    } else {
        stray_failures.fetch_add(1, std::memory_order_relaxed);
    }
}

void mark(std::optional<std::string_view> text, std::string_view type = {}) {
    if (current_state != nullptr) {
        current_state->mark_failed(text, type);
    } else {
        stray_failures.fetch_add(1, std::memory_order_relaxed);
    }
}

// A forked child's report goes straight to standard error: its capture
// buffer is a copy nobody reads, and a lock another thread held at the fork
// stays held in the child for good.
void report_in_forked_child(std::string_view message, SourcePosition where) {
    child_failed.store(true, std::memory_order_relaxed);
    std::string report = "\nthread '";
    report += current_thread_name();
    report += "' (";
    report += std::to_string(current_thread_id());
    report += ") panicked at ";
    report += where.file;
    report += ':' + std::to_string(where.line) + ':' + std::to_string(where.column) + ":\n";
    report += message;
    report += '\n';
    static_cast<void>(platform::write_all(platform::standard_error(), report));
}

// What cannot be done for want of memory is marked with a short fixed text
// instead: the test still fails.
template <class Do>
void or_out_of_memory(Do&& action) noexcept {
    try {
        action();
    } catch (const std::bad_alloc&) {
        mark("out of memory");
    }
}

// what() as text; a null what() has none.
std::optional<std::string_view> what_text(const std::exception& error) {
    const char* what = error.what();
    if (what == nullptr) return std::nullopt;
    return std::string_view(what);
}

void record_value_that_is_not_text(SourcePosition where) {
    std::string type;
    or_out_of_memory([&] { type = detail::current_exception_type(); });
    or_out_of_memory([&] { mark(std::nullopt, type); });
    or_out_of_memory([&] {
        report_failure("test failed with a value of type `" + type + "` that is not text", where);
    });
}

// An exception left a forked child's body: it is told, and the child exits.
[[noreturn]] void leave_forked_child_with_current_exception() noexcept {
    try {
        throw;
    } catch (const detail::EndTest&) {
        // Reported where it was thrown.
    } catch (const std::exception& error) {
        static_cast<void>(
            platform::write_all(platform::standard_error(), "\nforked child of a test failed: "));
        static_cast<void>(
            platform::write_all(platform::standard_error(), what_text(error).value_or("")));
        static_cast<void>(platform::write_all(platform::standard_error(), "\n"));
    } catch (...) {
        static_cast<void>(
            platform::write_all(platform::standard_error(), "\nforked child of a test failed\n"));
    }
    platform::exit_now(child_failure_status);
}

}  // namespace

void TestState::mark_failed(std::optional<std::string_view> text, std::string_view type) {
    const std::lock_guard guard(lock_);
    if (failed_) return;
    if (text) payload_text_.emplace(*text);
    payload_type_ = type;
    failed_ = true;
}

void TestState::mark_failed_at(std::string_view text, SourcePosition where) {
    const std::lock_guard guard(lock_);
    if (failed_) return;
    payload_text_.emplace(text);
    payload_type_ = {};
    failed_ = true;
    try {
        first_failure_.emplace(
            FailurePoint{std::string(text), std::string(where.file), where.line});
    } catch (const std::bad_alloc&) {
        // Only the JUnit copy's detail is lost; the test still fails.
    }
}

std::optional<FailurePoint> TestState::first_failure() const {
    const std::lock_guard guard(lock_);
    return first_failure_;
}

void TestState::mark_skipped(std::string_view reason) {
    const std::lock_guard guard(lock_);
    if (!skip_reason_) skip_reason_.emplace(reason);
}

bool TestState::failed() const {
    const std::lock_guard guard(lock_);
    return failed_;
}

std::optional<std::string> TestState::payload_text() const {
    const std::lock_guard guard(lock_);
    return payload_text_;
}

std::string TestState::payload_type() const {
    const std::lock_guard guard(lock_);
    return payload_type_;
}

std::optional<std::string> TestState::skip_reason() const {
    const std::lock_guard guard(lock_);
    return skip_reason_;
}

ScopedTestState::ScopedTestState(TestState& state) : previous_(current_state) {
    current_state = &state;
    if (state.capture() != nullptr)
        capture_.emplace(*state.capture(), &state.capture_lock(), state.capture_spill());
}

ScopedTestState::~ScopedTestState() {
    current_state = previous_;
}

void record_check_failure(std::string_view message, SourcePosition where) {
    if (in_forked_child()) {
        report_in_forked_child(message, where);
        return;
    }
    mark_at(message, where);
    // A listener's hook suspends the capture; the report is the test's still.
    std::optional<ScopedCapture> into_test;
    if (current_state != nullptr && current_state->capture() != nullptr &&
        current_capture() == nullptr) {
        into_test.emplace(*current_state->capture(), &current_state->capture_lock(),
                          current_state->capture_spill());
    }
    report_failure(message, where);
    into_test.reset();
    const CheckFailureHook hook = check_failure_hook.load(std::memory_order_acquire);
    if (hook != nullptr && current_state != nullptr) hook(current_state->name(), message, where);
}

void set_check_failure_hook(CheckFailureHook hook) noexcept {
    check_failure_hook.store(hook, std::memory_order_release);
}

void record_current_exception(SourcePosition where) {
    if (in_forked_child()) leave_forked_child_with_current_exception();
    try {
        throw;
    } catch (const detail::EndTest&) {
        // Marked and reported where it was thrown.
    } catch (const std::exception& error) {
        // The test may still hold all the memory there is.
        if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) release_memory_reserve();
        const std::optional<std::string_view> text = what_text(error);
        if (!text) return record_value_that_is_not_text(where);
        or_out_of_memory([&] { mark_at(*text, where); });
        report_failure(*text, where);
    } catch (...) {
        record_value_that_is_not_text(where);
    }
}

void leave_forked_child(bool failed) noexcept {
    const bool any_failed = failed || child_failed.load(std::memory_order_relaxed);
    platform::exit_now(any_failed ? child_failure_status : 0);
}

void add_stray_failures(std::size_t count) noexcept {
    stray_failures.fetch_add(count, std::memory_order_relaxed);
}

std::size_t stray_failure_count() {
    return stray_failures.load(std::memory_order_relaxed);
}

void install_stray_failure_handler() {
    install_terminate_handler();
    hold_memory_reserve();
}

namespace detail {

TestState* current_test() noexcept {
    return current_state;
}

void run_for_test(TestState* test, void (*body)(void*), void* context) noexcept {
    std::optional<ScopedTestState> joined;
    if (test != nullptr) joined.emplace(*test);
    try {
        body(context);
    } catch (...) {
        record_current_exception(test != nullptr ? test->position() : SourcePosition{});
    }
    if (in_forked_child()) leave_forked_child(false);
}

}  // namespace detail

}  // namespace verdict
