/*
 * Finds the compiled terminal description for a name by walking a list of directories taken from
 * the environment. Each directory yields two candidate paths, each path is read under a size
 * limit, and the first file that parses ends the search. A failure at any step only moves on to
 * the next candidate.
 */
#include "terminal/database.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "text/numbers.hpp"

namespace verdict::terminal {

namespace {

constexpr std::string_view default_directory = "/usr/share/terminfo";

[[nodiscard]] std::vector<std::string> split_directories(std::string_view list) {
    std::vector<std::string> directories;
    for (;;) {
        const auto colon = list.find(':');
        const auto item = list.substr(0, colon);
        // "a::b" gives a, the default directory, b. An empty list still gives one item, the
        // default.
        directories.emplace_back(item.empty() ? default_directory : item);
        if (colon == std::string_view::npos) return directories;
        list.remove_prefix(colon + 1);
    }
}

}  // namespace

std::vector<std::string> terminfo_directories(const EnvLookup& env) {
    std::vector<std::string> directories;
    if (auto own = env("TERMINFO"); own && !own->empty()) directories.push_back(std::move(*own));
    if (const auto list = env("TERMINFO_DIRS")) {
        for (auto& directory : split_directories(*list)) {
            directories.push_back(std::move(directory));
        }
        // A set TERMINFO_DIRS, even an empty one, replaces the home and system directories below.
        return directories;
    }
    if (const auto home = env("HOME"); home && !home->empty()) {
        directories.push_back(*home + "/.terminfo");
    }
    for (const char* system :
         {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/boot/system/data/terminfo"}) {
        directories.emplace_back(system);
    }
    return directories;
}

bool is_safe_terminal_name(std::string_view name) {
    // The length 2 is needed, as the NUL would otherwise end the literal and only '/' would be
    // looked for.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::vector<std::string> entry_paths(std::string_view directory, std::string_view name) {
    if (!is_safe_terminal_name(name)) return {};
    // The cast keeps a byte above 0x7F from turning negative before the shift. For "xterm" the
    // byte is 0x78, so the second path uses "78".
    const auto first = static_cast<unsigned char>(name.front());
    const std::string base(directory);
    const std::string file(name);
    return {base + '/' + name.front() + '/' + file,
            base + '/' + hex_digit(first >> 4u) + hex_digit(first) + '/' + file};
}

std::optional<std::string> read_entry_file(const std::string& path) {
    std::error_code error;
    // Checked before opening, because opening a pipe could wait for a writer.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // One byte more than allowed tells an oversized file from a full one.
    std::string bytes(max_entry_size + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the end and fail bits, which is the normal case here.
    // Only bad() means a read error, and gcount() gives the true size.
    if (file.bad()) return std::nullopt;
    const auto size = static_cast<std::size_t>(file.gcount());
    if (size > max_entry_size) return std::nullopt;
    bytes.resize(size);
    return bytes;
}

std::optional<Terminfo> find_terminfo(std::string_view name, const EnvLookup& env) {
    for (const auto& directory : terminfo_directories(env)) {
        for (const auto& path : entry_paths(directory, name)) {
            const auto bytes = read_entry_file(path);
            if (!bytes) continue;
            auto entry = parse_terminfo(*bytes);
            if (auto* found = std::get_if<Terminfo>(&entry)) return std::move(*found);
        }
    }
    return std::nullopt;
}

}  // namespace verdict::terminal
