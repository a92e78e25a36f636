#pragma once

// verdict::thread: a std::jthread that works for the test that starts it. A
// failed check on it marks that test failed (its report goes into the test's
// captured output), and so does an exception that leaves its function; the
// test's own checks go on. It joins when it goes out of scope, so it ends
// within the test. A check that fails on any other thread that is not a
// test's own counts against the whole run instead (see docs/checks.md).

#include <functional>
#include <stop_token>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

namespace verdict {

class TestState;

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
                  std::stop_token token, std::decay_t<F> fn, std::decay_t<Args>... values) {
                  const detail::TestWorker worker(name);
                  auto call = [&] {
                      if constexpr (std::is_invocable_v<std::decay_t<F>, std::stop_token,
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
    [[nodiscard]] std::stop_source get_stop_source() noexcept { return inner_.get_stop_source(); }
    [[nodiscard]] std::stop_token get_stop_token() const noexcept {
        return inner_.get_stop_token();
    }
    bool request_stop() noexcept { return inner_.request_stop(); }

  private:
    std::jthread inner_;
};

}  // namespace verdict
