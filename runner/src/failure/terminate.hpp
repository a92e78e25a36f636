#pragma once

namespace verdict {

// Installs, once per process, the handler std::terminate calls. A failed
// check throws to end its test; where that throw cannot leave (a destructor,
// a noexcept function) std::terminate runs with the check's exception in
// hand, and the test is already marked. The handler then ends only the
// thread: a worker's test is first handed over by its GiveUpPoint; a forked
// child exits. Anything else ends the process as before.
void install_terminate_handler();

// While it lives, the calling thread's test can be given up: should a failed
// check call std::terminate, `on_give_up(context)` runs on this thread and
// then the thread ends where it stands. Nothing below the point is unwound,
// so whatever the abandoned frames hold stays as it is: it is never freed,
// and another thread that still uses it finds it intact.
class GiveUpPoint {
  public:
    using HandOver = void (*)(void* context) noexcept;
    GiveUpPoint(HandOver on_give_up, void* context) noexcept;
    ~GiveUpPoint();
    GiveUpPoint(const GiveUpPoint&) = delete;
    GiveUpPoint& operator=(const GiveUpPoint&) = delete;

    void hand_over() const noexcept;

  private:
    HandOver hand_over_;
    void* context_;
    const GiveUpPoint* previous_;
};

// Ends the calling thread's test where it stands, unwinding nothing, as
// std::terminate does for a failed check's exception: its GiveUpPoint hands
// the test over and the thread ends. Returns only on the process's main
// thread outside any test, which cannot end alone.
void give_up_thread() noexcept;

// A stopping check is about to throw on the calling thread.
void note_check_throw() noexcept;

// Whether this process is a child a test forked (the runner's state here is
// a copy nobody reads).
[[nodiscard]] bool in_forked_child() noexcept;

}  // namespace verdict
