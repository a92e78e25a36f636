#pragma once

#include <optional>
#include <string>
#include <vector>

#include "verdict/descriptor.hpp"

namespace verdict::isolation {

// The setting that starts a death check's child: "PARENT:ORDINAL:TEST".
inline constexpr const char* death_setting = "VERDICT_DEATH_CHECK";

// Which death check a child is for: the `ordinal`th of test `test`, counting from 0.
struct DeathTarget {
    std::string test;
    unsigned ordinal = 0;
};

// In a death check's child, the check it is for.
[[nodiscard]] const std::optional<DeathTarget>& death_target();

// In a process started as a death check's child, runs its test up to that
// check, which runs the statement; ends the process. Elsewhere returns.
void run_if_death_child(const std::vector<TestDescriptor>& tests);

}  // namespace verdict::isolation
