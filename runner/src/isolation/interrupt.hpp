#pragma once

#include <signal.h>

#include <array>

#include "isolation/process.hpp"

namespace verdict::isolation {

// While it lives, SIGINT and SIGTERM to the runner are noted rather than
// ending it at once, so that the supervisor can end its workers and close its
// reports first. Then the signal is to be raised again, as `raise_again` does.
class InterruptCatcher {
  public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // Readable once a signal came.
    [[nodiscard]] int fd() const { return pipe_.read.get(); }
    // The signal that came, or 0.
    [[nodiscard]] int caught() const;

    // Puts back the actions replaced and raises `signal` once more.
    void raise_again(int signal);

  private:
    Pipe pipe_;
    std::array<struct sigaction, 2> replaced_{};
    bool restored_ = false;
};

}  // namespace verdict::isolation
