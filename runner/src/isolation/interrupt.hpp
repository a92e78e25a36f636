#pragma once

#include <signal.h>

#include <array>

#include "isolation/process.hpp"

namespace verdict::isolation {

// While it lives, SIGINT and SIGTERM to the runner are noted rather than
// ending it at once, so that the supervisor can end its workers and close its
// reports first. Then end_by_interrupt ends the process by that signal. A
// signal ignored when it starts stays ignored. A child that stops or ends
// wakes it too.
class InterruptCatcher {
  public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // Readable once a signal came, until drained.
    [[nodiscard]] int fd() const { return pipe_.read.get(); }
    void drain() const;
    // The signal that came, or 0.
    [[nodiscard]] int caught() const;

  private:
    Pipe pipe_;
    std::array<struct sigaction, 2> replaced_{};
    struct sigaction replaced_child_ {};
};

// When a catcher caught SIGINT or SIGTERM, ends the process by it, as the
// signal's default action would have.
void end_by_interrupt();

}  // namespace verdict::isolation
