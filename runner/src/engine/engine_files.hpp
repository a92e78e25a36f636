#pragma once

// The files a build engine names for a run (engine_settings.hpp): the shard
// status file, the JUnit copy and the premature-exit marker.

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/engine_settings.hpp"
#include "output/output_file.hpp"

namespace verdict {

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

    [[nodiscard]] Sink sink() const { return file_.sink(); }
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
