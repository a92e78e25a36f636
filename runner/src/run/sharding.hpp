#pragma once

// What a distributed build engine asks of a run through the environment:
// one shard of the selection, a file to touch as a sign that sharding is
// understood, a JUnit copy of the report, and a file that exists only while
// the run is under way.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "console/output_file.hpp"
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

// A file the engine named could not be made; the run does not start.
class EngineFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Creates the file, or updates its modification time. Throws EngineFileError.
void touch_file(const std::string& path);

// Refuses two of the run's files that are one file: a report truncated by
// another's opening, or a report or status removed with the exit marker.
// `log` and `xml` are the files already open. Throws EngineFileError.
void refuse_shared_files(const std::optional<std::string>& log_path,
                         const std::optional<FileIdentity>& log, const EngineSettings& engine,
                         const std::optional<FileIdentity>& xml);

// Opens the XML output file, keeping what it holds until it is truncated.
// Throws EngineFileError.
[[nodiscard]] OutputFile open_xml_output(const std::string& path);

// A file that exists while the run is under way. It is left behind on
// purpose when the process ends before `run_ended`: that is the engine's sign
// of a test that ended the process early.
class PrematureExitMarker {
  public:
    // Throws EngineFileError when the file cannot be created.
    explicit PrematureExitMarker(std::string path);

    void run_ended() const;

  private:
    std::string path_;
};

}  // namespace verdict
