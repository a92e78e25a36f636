// Output that cannot be written: every report, listing and the help end
// with the io error and status 101, never with a signal. The plain run and
// listing on a full device or a vanished reader are in command_line_test.cpp.
//
// The help counts as written only when the whole text was handed over: a
// reader that takes it all and then leaves loses nothing, so that stays 0;
// any byte the runner could not write makes it 101, as for a report.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "e2e_support.hpp"

namespace {

using namespace e2e;
using test_support::ProcessOptions;
using test_support::ProcessResult;

// The runner uses this one prefix for runs, listings and the help alike; only the system's text
// after it differs.
const std::string io_error = "error: io error when listing tests: ";
// Has no line end, because the runner writes none until the header or listing that follows.
const std::string log_warning = "warning: `--logfile` is deprecated";

struct Output {
    std::string what;
    std::vector<std::string> args;
    // The plain run and listing on a full device or a vanished reader are
    // covered by command_line_test.cpp.
    bool covered_elsewhere = false;
};

// The order matters: the test of a log that can't be written takes the plain run and the plain
// listing by their indexes 1 and 2.
const std::vector<Output> outputs{
    {"help", {"--help"}},
    {"run", {}, true},
    {"listing", {"--list"}, true},
    {"terse run", {"--format", "terse"}},
    {"json run", {"-Z", "unstable-options", "--format", "json"}},
    {"junit run", {"-Z", "unstable-options", "--format", "junit"}},
    {"json listing", {"-Z", "unstable-options", "--format", "json", "--list"}},
};

ProcessOptions unlocked() {
    ProcessOptions options = clean_options();
    options.env["VERDICT_UNSTABLE"] = "1";
    return options;
}

// Runs the executable through a shell that first applies `redirections`.
ProcessResult run_redirected(const std::string& redirections, std::vector<std::string> args,
                             ProcessOptions options = unlocked()) {
    // After `-c` and its script, the shell takes the next argument as `$0` and the rest as `$@`,
    // so the quoted forms pass the path and arguments on unchanged. `redirections` is part of the
    // script itself, so the shell acts on it. With `exec` the program replaces the shell, and the
    // status and signal reported are its own.
    args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections, executable});
    return test_support::run_process(args, options);
}

void expect_io_error(const ProcessResult& result, const std::string& error,
                     const std::string& what) {
    EXPECT_EQ(result.signal, 0) << what;
    EXPECT_EQ(result.status, 101) << what;
    // Comparing the whole of standard error also rules out a second message, such as one from a
    // failed flush at exit.
    EXPECT_EQ(result.err, io_error + error + "\n") << what;
}

TEST(Faults, EveryOutputOnAFullDeviceOrAVanishedReaderIsAnIoError) {
    for (const Output& output : outputs) {
        if (output.covered_elsewhere) continue;
        ProcessOptions full = unlocked();
        full.stdout_path = "/dev/full";
        expect_io_error(run(executable, output.args, full), "No space left on device (os error 28)",
                        output.what + " on a full device");

        ProcessOptions gone = unlocked();
        gone.close_stdout_early = true;
        expect_io_error(run(executable, output.args, gone), "Broken pipe (os error 32)",
                        output.what + " to a vanished reader");
    }
}

TEST(Faults, EveryOutputWithStandardOutputClosedIsAnIoError) {
    for (const Output& output : outputs) {
        // `>&-` closes descriptor 1 before the program starts, so its writes fail with error 9.
        // The rows marked as covered elsewhere run here too, since that mark concerns only a full
        // device and a vanished reader.
        const ProcessResult result = run_redirected(">&-", output.args);
        expect_io_error(result, "Bad file descriptor (os error 9)", output.what);
        EXPECT_EQ(result.out, "") << output.what;
    }
}

TEST(Faults, WithNowhereToWriteTheStatusStillTells) {
    for (const Output& output : outputs) {
        // Standard error is full as well, so the message is lost and expect_io_error() can't be
        // used. Only the signal and status remain to be checked.
        const ProcessResult result = run_redirected(">/dev/full 2>/dev/full", output.args);
        EXPECT_EQ(result.signal, 0) << output.what;
        EXPECT_EQ(result.status, 101) << output.what;
    }
}

// Owns a folder for the length of a test and removes it with all its contents at the end. The
// process id in its name keeps test processes that run at the same time apart.
class ScratchDir {
  public:
    ScratchDir()
        : path_(std::filesystem::temp_directory_path() /
                ("verdict-faults-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    // A copy would share the folder, and the first of the two to be destroyed would delete it
    // under the other.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() { std::filesystem::remove_all(path_); }

    [[nodiscard]] std::string path(const std::string& name) const {
        return (path_ / name).string();
    }

  private:
    std::filesystem::path path_;
};

struct LogCase {
    std::string what;
    std::vector<std::string> args;
    std::string log;
    std::string error;
};

TEST(Faults, ALogFileThatCannotBeOpenedStopsBeforeTheRunOrListingStarts) {
    const ScratchDir scratch;
    const std::string plain_file = scratch.path("plain");
    // The temporary stream is destroyed at the end of this statement, so the file is complete and
    // closed before any run uses it.
    std::ofstream(plain_file) << "a file, not a folder\n";
    const std::string missing = "No such file or directory (os error 2)";
    const std::string folder = "Is a directory (os error 21)";
    const std::string not_folder = "Not a directory (os error 20)";
    // An empty name gives the scratch folder itself with a trailing separator, so that open meets
    // a directory. "plain/run.log" uses an ordinary file as a folder, which is a different error
    // from a folder that is missing.
    const std::vector<LogCase> cases{
        {"listing, missing folder", {"--list"}, scratch.path("missing/run.log"), missing},
        {"run, a folder", {}, scratch.path(""), folder},
        {"listing, a folder", {"--list"}, scratch.path(""), folder},
        {"run, under a file", {}, plain_file + "/run.log", not_folder},
        {"listing, under a file", {"--list"}, plain_file + "/run.log", not_folder},
    };
    for (const LogCase& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--logfile", c.log});
        const ProcessResult result = run(executable, args);
        expect_io_error(result, c.error, c.what);
        // The output stops at the warning, with no header and no listed name, which shows that the
        // log is opened before either begins.
        EXPECT_EQ(result.out, log_warning) << c.what;
    }
}

TEST(Faults, ALogFileThatCannotBeWrittenIsAnIoError) {
    // /dev/full can be opened, so unlike the cases above the failure comes only when the log is
    // written.
    for (const Output& output : {outputs[1], outputs[2]}) {
        std::vector<std::string> args = output.args;
        args.insert(args.end(), {"--logfile", "/dev/full"});
        expect_io_error(run(executable, args), "No space left on device (os error 28)",
                        output.what);
    }
}

TEST(Faults, AnyTimeLimitTheSettingsAcceptHoldsForPassingTests) {
    // Each pair is a warn and a critical limit, up to 18446744073709551615, the largest unsigned
    // 64-bit number. Converting such a limit to a finer unit in 64 bits could wrap round to a
    // small one and fail quick tests. A warn limit of 0 is passed by any test, yet must not fail
    // the run.
    for (const std::string limits : {"1,10000000000000", "0,9223372036854775807",
                                     "18446744073709551615,18446744073709551615"}) {
        ProcessOptions options = unlocked();
        options.env["VERDICT_TEST_TIME_INTEGRATION"] = limits;
        const ProcessResult result =
            run(executable, {"-Z", "unstable-options", "--ensure-time"}, options);
        EXPECT_EQ(result.status, 0) << limits << "\n" << result.out;
        EXPECT_NE(result.out.find("test result: ok. 2 passed; 0 failed;"), std::string::npos)
            << limits << "\n"
            << result.out;
    }
}

}  // namespace
