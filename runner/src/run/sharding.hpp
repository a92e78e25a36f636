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
// another's opening, a report or status removed with the exit marker, or a
// report file that is standard output too. `log` and `xml` are the files
// already open, `console` standard output's file. Throws EngineFileError.
void refuse_shared_files(const std::optional<std::string>& log_path,
                         const std::optional<FileIdentity>& log, const EngineSettings& engine,
                         const std::optional<FileIdentity>& xml,
                         const std::optional<FileIdentity>& console);

// The XML output file. A regular file, or a path where there is none yet,
// is written under a temporary name beside it and takes its name only when
// the document is whole: a run that ends early leaves no document rather
// than a cut one, and a crash removes the temporary file. Anything else (a
// device, a FIFO) is written as it is.
class XmlOutput {
  public:
    // Opens the file to write; the path keeps what it holds until `begin`.
    // Throws EngineFileError.
    explicit XmlOutput(const std::string& path);
    // Removes the temporary file of a document never finished.
    ~XmlOutput();
    XmlOutput(const XmlOutput&) = delete;
    XmlOutput& operator=(const XmlOutput&) = delete;

    [[nodiscard]] int fd() const { return file_.fd(); }
    // The file a reader of the path finds, to refuse one shared with another.
    [[nodiscard]] FileIdentity identity() const;

    // The run goes ahead: an earlier run's document goes. Throws OutputError.
    void begin() const;
    // The document is whole: it takes its name. Throws EngineFileError.
    void finish();

  private:
    // The file the document is for, and the name it is written under first.
    struct Placement {
        std::string path;
        std::optional<std::string> temporary;
    };
    static Placement place(const std::string& path);
    XmlOutput(Placement placement, const std::string& named);

    std::string path_;
    std::optional<std::string> temporary_;
    OutputFile file_;
};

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
