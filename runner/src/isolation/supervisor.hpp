#pragma once

#include <optional>

#include "isolation/settings.hpp"
#include "run/run.hpp"

namespace verdict::isolation {

// Runs the selection in worker processes, firing every event of the run
// from this process as run_tests does. A test that ends its worker (a
// signal, an exit, the timeout) fails with what happened; tests running
// beside it run again in a fresh worker. Returns whether no selected test
// failed. A SIGINT or SIGTERM ends the workers and the run, whose reports
// close as after any run; end_if_interrupted then ends the process by it.
[[nodiscard]] bool supervise(const RunSetup& setup, Selection selection,
                             const std::optional<TestTimeout>& timeout);

}  // namespace verdict::isolation
