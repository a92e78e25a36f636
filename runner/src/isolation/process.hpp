#pragma once

#include <string>

#include "platform/process.hpp"

namespace verdict::isolation {

using platform::die_with_parent;
using platform::GroupGuard;
using platform::keep_arguments;
using platform::Launch;
using platform::Pipe;
using platform::read_to_end;
using platform::UniqueFd;
using platform::wait_for;

// The platform's calls, throwing FatalError when the system refuses.
[[nodiscard]] Pipe make_pipe();
[[nodiscard]] UniqueFd memory_file(const std::string& bytes);
[[nodiscard]] platform::ProcessId launch_self(const Launch& launch);
[[nodiscard]] GroupGuard start_group_guard();

}  // namespace verdict::isolation
