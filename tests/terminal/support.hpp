/*
 * Shared helpers for the terminal tests: a lookup function backed by a map, a writer for files and
 * the path of a compiled fixture.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "env.hpp"

namespace verdict::terminal::testing {

// An environment holding exactly `values`.
inline EnvLookup environment(std::map<std::string, std::string, std::less<>> values) {
    // The map moves into the lambda, so the lookup stays valid after environment returns.
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

// Missing parent directories are created first, and binary mode keeps newline bytes unchanged on
// Windows.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file) << "cannot write " << path;
}

// Compiled from fixtures/probe.ti with `tic -x`.
inline std::filesystem::path fixture(std::string_view name) {
    // Compiled entries are filed under their first letter, so this finds only names that begin
    // with "p".
    return std::filesystem::path(VERDICT_TERMINAL_FIXTURES) / "p" / name;
}

}  // namespace verdict::terminal::testing
