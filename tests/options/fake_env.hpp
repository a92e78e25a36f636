/*
 * Gives tests an in-memory environment lookup that owns its settings, so it stays valid after the
 * caller's map is gone; an absent name yields nullopt, not an empty string.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "env.hpp"

namespace verdict::testing {

// An environment holding exactly the given settings.
[[nodiscard]] inline EnvLookup fake_env(std::map<std::string, std::string, std::less<>> settings) {
    return [settings = std::move(settings)](std::string_view name) -> std::optional<std::string> {
        const auto found = settings.find(name);
        if (found == settings.end()) return std::nullopt;
        return found->second;
    };
}

}  // namespace verdict::testing
