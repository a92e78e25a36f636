#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// verdict::thread: a std::jthread that works for the test that starts it. A
// failed check on it marks that test failed (its report goes into the test's
// captured output), and so does an exception that leaves its function; the
// test's own checks go on. It joins when it goes out of scope, so it ends
// within the test. A check that fails on any other thread that is not a
// test's own counts against the whole run instead (see docs/checks.md).

#include <functional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <version>

#if defined(__cpp_lib_jthread)
#include <stop_token>
#else
#include <atomic>
#include <memory>
#endif

namespace verdict {

class TestState;

#if defined(__cpp_lib_jthread)
using stop_token = std::stop_token;
using stop_source = std::stop_source;
#else
// libc++ 16 keeps <stop_token> and std::jthread behind -fexperimental-library,
// which a user's build should not need: the part of them a worker uses.
namespace detail {
using StopFlag = std::atomic<bool>;
}  // namespace detail

class stop_token {
  public:
    stop_token() noexcept = default;
    [[nodiscard]] bool stop_requested() const noexcept {
        return state_ && state_->load(std::memory_order_acquire);
    }
    [[nodiscard]] bool stop_possible() const noexcept { return state_ != nullptr; }

  private:
    friend class stop_source;
    explicit stop_token(std::shared_ptr<detail::StopFlag> state) noexcept
        : state_(std::move(state)) {}
    std::shared_ptr<detail::StopFlag> state_;
};

class stop_source {
  public:
    stop_source() : state_(std::make_shared<detail::StopFlag>(false)) {}
    [[nodiscard]] stop_token get_token() const noexcept { return stop_token(state_); }
    [[nodiscard]] bool stop_requested() const noexcept {
        return state_ && state_->load(std::memory_order_acquire);
    }
    [[nodiscard]] bool stop_possible() const noexcept { return state_ != nullptr; }
    // True only for the call that made the request, as std::stop_source has it.
    bool request_stop() noexcept {
        return state_ && !state_->exchange(true, std::memory_order_acq_rel);
    }

  private:
    std::shared_ptr<detail::StopFlag> state_;
};
#endif

namespace detail {

// The test the calling thread works for, or null.
[[nodiscard]] TestState* current_test() noexcept;

// Calls `body(context)` on the calling thread as part of `test` (null: of no
// test); whatever way it ends is recorded there.
void run_for_test(TestState* test, void (*body)(void*), void* context) noexcept;

// The name of the test the calling thread runs or works for, or null.
[[nodiscard]] const std::string_view* running_test_name() noexcept;

// While it lives, the calling thread works for the test named `name` (null:
// for none) in the eyes of a fatal signal, which names that test. The thread
// gets an alternate signal stack, so that its stack overflow is reported too.
class TestWorker {
  public:
    explicit TestWorker(const std::string_view* name) noexcept;
    ~TestWorker();
    TestWorker(const TestWorker&) = delete;
    TestWorker& operator=(const TestWorker&) = delete;

  private:
    const std::string_view* name_;
};

}  // namespace detail

class thread {
  public:
    thread() noexcept = default;

    template <class F, class... Args>
        requires(!std::is_same_v<std::remove_cvref_t<F>, thread>)
    explicit thread(F&& function, Args&&... args)
        : inner_(
              [test = detail::current_test(), name = detail::running_test_name()](
                  stop_token token, std::decay_t<F> fn, std::decay_t<Args>... values) {
                  const detail::TestWorker worker(name);
                  auto call = [&] {
                      if constexpr (std::is_invocable_v<std::decay_t<F>, stop_token,
                                                        std::decay_t<Args>...>) {
                          std::invoke(std::move(fn), std::move(token), std::move(values)...);
                      } else {
                          std::invoke(std::move(fn), std::move(values)...);
                      }
                  };
                  detail::run_for_test(
                      test, [](void* context) { (*static_cast<decltype(call)*>(context))(); },
                      &call);
              },
              std::forward<F>(function), std::forward<Args>(args)...) {}

    [[nodiscard]] bool joinable() const noexcept { return inner_.joinable(); }
    void join() { inner_.join(); }
    [[nodiscard]] std::thread::id get_id() const noexcept { return inner_.get_id(); }
    [[nodiscard]] stop_source get_stop_source() noexcept { return inner_.get_stop_source(); }
    [[nodiscard]] stop_token get_stop_token() const noexcept { return inner_.get_stop_token(); }
    bool request_stop() noexcept { return inner_.request_stop(); }

  private:
#if defined(__cpp_lib_jthread)
    std::jthread inner_;
#else
    // What std::jthread does: the function gets the stop token first, and the
    // destructor asks for a stop before it joins.
    class joining_thread {
      public:
        joining_thread() noexcept = default;
        template <class F, class... Args>
        explicit joining_thread(F&& function, Args&&... args)
            : source_(),
              thread_(std::forward<F>(function), source_.get_token(), std::forward<Args>(args)...) {
        }
        joining_thread(joining_thread&&) noexcept = default;
        joining_thread& operator=(joining_thread&& other) noexcept {
            if (this != &other) {
                stop_and_join();
                source_ = std::move(other.source_);
                thread_ = std::move(other.thread_);
            }
            return *this;
        }
        ~joining_thread() { stop_and_join(); }

        [[nodiscard]] bool joinable() const noexcept { return thread_.joinable(); }
        void join() { thread_.join(); }
        [[nodiscard]] std::thread::id get_id() const noexcept { return thread_.get_id(); }
        [[nodiscard]] stop_source get_stop_source() noexcept { return source_; }
        [[nodiscard]] stop_token get_stop_token() const noexcept { return source_.get_token(); }
        bool request_stop() noexcept { return source_.request_stop(); }

      private:
        void stop_and_join() noexcept {
            if (thread_.joinable()) {
                source_.request_stop();
                thread_.join();
            }
        }
        stop_source source_;
        std::thread thread_;
    };
    joining_thread inner_;
#endif
};

}  // namespace verdict

#endif  // VERDICT_CXX20
