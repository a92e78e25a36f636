#pragma once

// What a distributed build engine asks of a run through the environment:
// one shard of the selection, a file to touch as a sign that sharding is
// understood, a JUnit copy of the report, and a file that exists only while
// the run is under way. The files themselves are in engine_files.hpp.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "env.hpp"
#include "selection/selection.hpp"

namespace verdict {

inline constexpr std::string_view total_shards_setting = "TEST_TOTAL_SHARDS";
inline constexpr std::string_view shard_index_setting = "TEST_SHARD_INDEX";
inline constexpr std::string_view shard_status_setting = "TEST_SHARD_STATUS_FILE";
inline constexpr std::string_view xml_output_setting = "XML_OUTPUT_FILE";
inline constexpr std::string_view premature_exit_setting = "TEST_PREMATURE_EXIT_FILE";

struct Shard {
    std::size_t index = 0;
    std::size_t total = 1;
};

// Each file is absent when its setting is unset or empty.
struct EngineSettings {
    std::optional<Shard> shard;
    std::optional<std::string> shard_status_file;
    std::optional<std::string> xml_output_file;
    std::optional<std::string> premature_exit_file;
};

struct BadEngineSetting {
    std::string message;
};

// Both shard settings or neither; the count positive, the index below it.
[[nodiscard]] std::variant<EngineSettings, BadEngineSetting> read_engine_settings(
    const EnvLookup& env);

// Keeps the tests whose position in the selection, modulo the shard count, is
// the shard's index; the others count as filtered out.
void keep_shard(Selection& selection, const Shard& shard);

}  // namespace verdict
