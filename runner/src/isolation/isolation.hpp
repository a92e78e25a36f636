#pragma once

#include <string>
#include <vector>

#include "run/run.hpp"
#include "verdict/descriptor.hpp"
#include "verdict/options.hpp"

namespace verdict::isolation {

// In a process this runner started again (a worker, or a death check's
// child), plays that part and ends the process; in the runner, keeps `args`
// for the processes it starts and returns.
void take_role(const std::vector<std::string>& args, const Options& options,
               const std::vector<TestDescriptor>& tests);

// Runs the selection in workers when VERDICT_ISOLATE asks for it, in this
// process otherwise; whether no selected test failed.
[[nodiscard]] bool run_selection(const RunSetup& setup, Selection selection);

// After a run that SIGINT or SIGTERM cut short, once its reports are
// closed, ends the process by that signal; otherwise returns.
void end_if_interrupted();

}  // namespace verdict::isolation
