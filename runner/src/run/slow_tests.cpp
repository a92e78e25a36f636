/*
 * Keeps the running tests with the time each warning falls due, and finds the earliest one not yet
 * given by scanning them; a run that does not watch leaves the list empty.
 */
#include "run/slow_tests.hpp"

#include <algorithm>

namespace verdict {

void SlowTests::started(std::size_t test, Clock::time_point at) {
    if (watching_) watched_.push_back({test, at + after_});
}

void SlowTests::finished(std::size_t test) {
    const auto found =
        std::find_if(watched_.begin(), watched_.end(),
                     [test](const Watched& watched) { return watched.test == test; });
    // A run that does not watch never added the test, so finding none is normal.
    if (found != watched_.end()) watched_.erase(found);
}

std::optional<SlowTests::Clock::time_point> SlowTests::next_due() const {
    std::optional<Clock::time_point> earliest;
    for (const Watched& watched : watched_) {
        if (!watched.warned && (!earliest || watched.due < *earliest)) earliest = watched.due;
    }
    return earliest;
}

}  // namespace verdict
