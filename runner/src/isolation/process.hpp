/*
 * Gives isolation code one place to reach the platform's process tools, with throwing wrappers for
 * the calls that can be refused.
 */
#pragma once

#include <string>

#include "platform/process.hpp"

namespace verdict::isolation {

using platform::ChildProcess;
using platform::die_with_parent;
using platform::GroupGuard;
using platform::keep_arguments;
using platform::Launch;
using platform::Pipe;
using platform::read_to_end;
using platform::UniqueFd;

// The platform's calls, throwing FatalError when the system refuses.
[[nodiscard]] Pipe make_pipe();
[[nodiscard]] UniqueFd memory_file(const std::string& bytes);
// Without a guard, null is passed on to the platform's spawn.
[[nodiscard]] ChildProcess launch_self(const Launch& launch, const GroupGuard* guard = nullptr);
[[nodiscard]] GroupGuard start_group_guard();

}  // namespace verdict::isolation
