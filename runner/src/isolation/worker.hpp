#pragma once

#include <optional>
#include <string>
#include <vector>

#include "isolation/wire.hpp"
#include "verdict/descriptor.hpp"
#include "verdict/options.hpp"

namespace verdict::isolation {

// The setting that marks a process as a worker; its value is the
// supervisor's process id.
inline constexpr const char* worker_setting = "VERDICT_ISOLATION_WORKER";

// The descriptors a worker is given: its assignment, the pipes for its
// events and for the note its last moments leave, and the pipe its
// supervisor asks for held-back output on.
inline constexpr int assignment_fd = 3;
inline constexpr int events_fd = 4;
inline constexpr int fate_fd = 5;
inline constexpr int requests_fd = 6;

// How a worker ends when it finds its events pipe closed or replaced by a
// test: whatever it would say next is lost, so it says this instead.
inline constexpr int cut_off_status = 122;

// In a process started as a worker, runs its assignment from the tests of
// this executable, reports over its pipes and ends the process; elsewhere
// returns at once.
void run_if_worker(const Options& options, const std::vector<TestDescriptor>& tests);

}  // namespace verdict::isolation
