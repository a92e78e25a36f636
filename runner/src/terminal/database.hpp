#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "env.hpp"
#include "terminal/terminfo.hpp"

namespace verdict::terminal {

// The directories searched for compiled entries, in order: TERMINFO; then
// each of TERMINFO_DIRS (an empty item is /usr/share/terminfo) or, when that
// is unset, $HOME/.terminfo and the system directories.
[[nodiscard]] std::vector<std::string> terminfo_directories(const EnvLookup& env);

// Whether `name` stays a single file name inside a directory: not empty, not
// "." or "..", and without '/' or NUL. Anything else could open any path.
[[nodiscard]] bool is_safe_terminal_name(std::string_view name);

// Where an entry lies inside one directory: under its first letter ("x/xterm")
// or under that byte in hexadecimal ("78/xterm"), in that order. None for a
// name that is not safe.
[[nodiscard]] std::vector<std::string> entry_paths(std::string_view directory,
                                                   std::string_view name);

// The contents of a regular file no larger than `max_entry_size`. Anything
// else (a directory, a pipe that would block, a huge file) is nullopt.
[[nodiscard]] std::optional<std::string> read_entry_file(const std::string& path);

// The first well-formed entry for `name` along the directories; unreadable or
// damaged files are passed over.
[[nodiscard]] std::optional<Terminfo> find_terminfo(std::string_view name, const EnvLookup& env);

}  // namespace verdict::terminal
