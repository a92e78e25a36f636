#include "failure/test_state.hpp"

#include <cxxabi.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <typeinfo>

#include "sections/section_path.hpp"
#include "verdict/check.hpp"
#include "verdict/test.hpp"
#include "verdict/thread.hpp"

namespace verdict {
namespace {

thread_local TestState* current_state = nullptr;

std::atomic<std::size_t> stray_failures{0};

std::terminate_handler previous_terminate = nullptr;

// Marks the current test, or counts against the run on a thread of no test.
void mark(std::optional<std::string_view> text, std::string_view type = {}) {
    if (current_state != nullptr) {
        current_state->mark_failed(text, type);
    } else {
        stray_failures.fetch_add(1, std::memory_order_relaxed);
    }
}

void report_and_mark(const std::string& message, SourcePosition where) {
    mark(message);
    report_failure(message, {where.file, where.line, where.column});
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

bool handling_end_of_test() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type != nullptr && *type == typeid(detail::EndTest);
}

// A failed check's exception that left a thread of no test: the failure is
// reported and counted already, so only that thread ends. Its stack is not
// unwound, as with any exception that finds no handler, and a join on it
// still returns.
[[noreturn]] void end_stray_thread() {
    if (handling_end_of_test() && ::gettid() != ::getpid()) ::syscall(SYS_exit, 0);
    if (previous_terminate != nullptr) previous_terminate();
    std::abort();
}

}  // namespace

void TestState::mark_failed(std::optional<std::string_view> text, std::string_view type) {
    const std::lock_guard guard(lock_);
    if (failed_) return;
    if (text) payload_text_.emplace(*text);
    payload_type_ = type;
    failed_ = true;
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
    if (state.capture() != nullptr) capture_.emplace(*state.capture(), &state.capture_lock());
}

ScopedTestState::~ScopedTestState() {
    current_state = previous_;
}

TestState* current_test_state() {
    return current_state;
}

void record_current_exception(ReportPosition where) {
    try {
        throw;
    } catch (const detail::EndTest&) {
        // Marked and reported where it was thrown.
    } catch (const std::exception& error) {
        or_out_of_memory([&] { mark(std::string_view(error.what())); });
        report_failure(error.what(), where);
    } catch (...) {
        std::string type;
        or_out_of_memory([&] { type = detail::current_exception_type(); });
        or_out_of_memory([&] { mark(std::nullopt, type); });
        or_out_of_memory([&] {
            report_failure("test failed with a value of type `" + type + "` that is not text",
                           where);
        });
    }
}

std::size_t stray_failure_count() {
    return stray_failures.load(std::memory_order_relaxed);
}

void install_stray_failure_handler() {
    static std::once_flag once;
    std::call_once(once, [] { previous_terminate = std::set_terminate(end_stray_thread); });
}

void fail(std::string message, SourcePosition where) {
    report_and_mark(message + section_path_note(), where);
    throw detail::EndTest{};
}

void fail_and_go_on(std::string message, SourcePosition where) {
    report_and_mark(message + section_path_note(), where);
}

void skip(std::string_view reason, SourcePosition where) {
    if (current_state == nullptr) fail("VERDICT_SKIP is for a test's own threads", where);
    current_state->mark_skipped(reason);
    throw detail::EndTest{};
}

namespace detail {

std::string current_exception_type() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) return "unknown";
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return status == 0 ? std::string(name.get()) : std::string(type->name());
}

std::string fixture_failure(std::string_view fixture) {
    std::string text = "the fixture `" + std::string(fixture) + "` failed to construct: ";
    try {
        throw;
    } catch (const std::exception& error) {
        text += error.what();
    } catch (...) {
        text += "it threw a value of type `" + current_exception_type() + '`';
    }
    return text;
}

TestState* current_test() noexcept {
    return current_state;
}

void run_for_test(TestState* test, void (*body)(void*), void* context) noexcept {
    std::optional<ScopedTestState> joined;
    if (test != nullptr) joined.emplace(*test);
    try {
        body(context);
    } catch (...) {
        record_current_exception(test != nullptr ? test->position() : ReportPosition{});
    }
}

}  // namespace detail

}  // namespace verdict
