#pragma once

#include "platform/pipe_wait.hpp"

namespace verdict::platform {

// While it lives, a stop request (SIGINT and SIGTERM; on a console, Ctrl+C
// and its close) is noted rather than ending the process at once, so that
// the supervisor can end its workers and close its reports first. Then
// end_by_interrupt ends the process as the request would have. One lives at
// a time. A request ignored when it starts stays ignored. A child process
// that stops or ends makes the pipe readable too.
class InterruptCatcher {
  public:
    // `pipe` becomes readable once a request came.
    explicit InterruptCatcher(Pipe pipe);
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // Readable once a signal came, until drained.
    [[nodiscard]] const Inlet& inlet() const { return read_; }
    void drain();
    // The signal that came, or 0.
    [[nodiscard]] int caught() const;

  private:
    UniqueFd write_;
    Inlet read_;
};

// When a catcher caught SIGINT or SIGTERM, ends the process by it, as the
// signal's default action would have.
void end_by_interrupt();

}  // namespace verdict::platform
