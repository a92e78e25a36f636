#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace verdict {

// The tests under way that may run long, each warned of once when it has
// run for `after`. A run on one thread warns of none: its report shows the
// running test already.
class SlowTests {
  public:
    using Clock = std::chrono::steady_clock;

    SlowTests(Clock::duration after, std::size_t threads) : after_(after), watching_(threads > 1) {}

    [[nodiscard]] bool watching() const { return watching_; }
    [[nodiscard]] Clock::duration after() const { return after_; }

    void started(std::size_t test, Clock::time_point at);
    void finished(std::size_t test);

    // When the earliest warning not given yet is due; none while no test
    // that may get one runs.
    [[nodiscard]] std::optional<Clock::time_point> next_due() const;

    // Calls `warn` with each test overdue at `now` and not warned of yet.
    template <class Warn>
    void warn_overdue(Clock::time_point now, Warn&& warn) {
        for (Watched& watched : watched_) {
            if (watched.warned || watched.due > now) continue;
            watched.warned = true;
            warn(watched.test);
        }
    }

  private:
    struct Watched {
        std::size_t test;
        Clock::time_point due;
        bool warned = false;
    };

    Clock::duration after_;
    bool watching_;
    std::vector<Watched> watched_;
};

}  // namespace verdict
