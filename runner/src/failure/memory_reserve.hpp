#pragma once

namespace verdict {

// Address space the runner keeps aside for itself. A test that fails for
// want of memory may still hold all there is; releasing the reserve then
// leaves the runner room to record and report that test and go on.

// Takes the reserve when it is not held (a cheap check when it is); a
// failure to take it is no error, the run goes on without one.
void hold_memory_reserve() noexcept;

// Gives the reserve back to the system; idempotent.
void release_memory_reserve() noexcept;

}  // namespace verdict
