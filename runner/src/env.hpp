#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace verdict {

// Reads one environment setting; absent when it is not set. Pure code takes
// this instead of reading the process environment, so tests can supply their own.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
[[nodiscard]] EnvLookup process_environment();

}  // namespace verdict
