#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "env.hpp"
#include "options/help.hpp"
#include "options/results.hpp"
#include "options/settings.hpp"
#include "verdict/options.hpp"

namespace verdict {

using ParseResult = std::variant<Options, HelpRequested, Rejection, BadSetting>;

// Parses the whole command line (program name first; none at all gives the
// program name "...") and folds in the environment settings the options
// depend on. --help wins over every option check; the checks run in a fixed
// order and the first failure is the result. The caller writes the --logfile
// deprecation warning when `logfile` is set. An adopter's entry allows every
// option as if -Z unstable-options had been given.
[[nodiscard]] ParseResult parse_command_line(std::span<const std::string> args,
                                             const EnvLookup& env,
                                             EntryKind entry = EntryKind::FixedList);

}  // namespace verdict
