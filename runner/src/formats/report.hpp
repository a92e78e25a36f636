#pragma once

#include <optional>

#include "engine/engine_files.hpp"
#include "events/listener_list.hpp"
#include "output/output_file.hpp"
#include "selection/selection.hpp"
#include "verdict/options.hpp"

namespace verdict {

// The listeners a listing or run reports to, in the order they hear each
// event: the format on standard output, the build engine's JUnit copy of a
// run, the log file, and last the listeners the user added to a run. It owns the files they write,
// so it stays where it is made.
class Report {
  public:
    // Opens the log file, before any other file of the run, keeping what it
    // holds until the report starts. Throws OutputError.
    explicit Report(const Options& options);
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // A listing: the listing form of the format, without colour, and the log.
    void start_listing();

    // A run on `threads` threads of `selection`, with the JUnit copy the
    // engine asks for. Refuses files that are one, then empties them.
    // Throws EngineFileError or OutputError.
    void start_run(const EngineSettings& engine, std::size_t threads, const Selection& selection,
                   const EnvLookup& env);

    [[nodiscard]] Listener& listener() { return listeners_; }

    // The run has ended: the JUnit copy is whole and takes its name.
    void finish();

  private:
    const Options& options_;
    // Taken before any file is opened; a report file is never standard output too.
    std::optional<FileIdentity> console_;
    // Standard output as the run found it: a test that closes or replaces
    // descriptor 1 cuts no result from the report.
    std::optional<OutputFile> console_copy_;
    std::optional<OutputFile> log_;
    std::optional<XmlOutput> xml_copy_;
    ListenerList listeners_;
};

}  // namespace verdict
