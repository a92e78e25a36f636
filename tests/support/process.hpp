#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct ProcessResult {
    std::string out;
    std::string err;
    int status = -1;        // exit status, or -1 when ended by a signal
    int signal = 0;         // the signal that ended it, if any
    long peak_rss_kib = 0;  // the child's peak resident memory
};

struct ProcessOptions {
    // Settings to add or replace; a nullopt value removes the setting.
    std::map<std::string, std::optional<std::string>> env;
    // Standard output goes to this file instead of a pipe (e.g. "/dev/full").
    std::optional<std::string> stdout_path;
    // Close the read end of standard output's pipe before the child writes.
    bool close_stdout_early = false;
    // Run under a pseudo-terminal: out holds what the terminal showed.
    bool terminal = false;
    // Stop reading standard output after this many bytes and close the pipe,
    // as a pager that quits would.
    std::optional<std::size_t> out_limit;
};

// Runs `argv` (argv[0] is the executable's path) and collects what it wrote.
[[nodiscard]] ProcessResult run_process(const std::vector<std::string>& argv,
                                        const ProcessOptions& options = {});

// Whether the process `id` still runs (a zombie does not).
[[nodiscard]] bool process_running(long id);

// Whether the programs run are Windows programs (under Wine, here), for
// tests that cannot apply there to skip themselves, saying why.
[[nodiscard]] bool runs_windows_programs();

// Leaves fatal signals to the program's own handlers: sanitizers would
// report a crash themselves, and a sanitized test run counts any report as
// a failure.
void leave_crashes_to_the_program(ProcessOptions& options);

// Whether `part` stands anywhere in `text`.
[[nodiscard]] inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Splits text into lines at "\n" (the last line may be empty).
[[nodiscard]] std::vector<std::string> lines_of(const std::string& text);

}  // namespace test_support
