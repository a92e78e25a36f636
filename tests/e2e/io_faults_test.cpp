// Output that cannot be written: every report, listing and the help end
// with the io error and status 101, never with a signal. The plain run and
// listing on a full device or a vanished reader are in command_line_test.cpp.
//
// The help counts as written only when the whole text was handed over: a
// reader that takes it all and then leaves loses nothing, so that stays 0;
// any byte the runner could not write makes it 101, as for a report.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e_support.hpp"
#include "read_file.hpp"
#include "scratch_dir.hpp"

namespace {

using namespace e2e;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::read_file;
using test_support::ScratchDir;

// Runs the real executable with its standard output, log or report files in places that cannot be
// written or that clash, and compares status, signal and texts. Tables of command lines and paths
// are worked through one entry at a time. Redirections go through a shell, files and fifos through
// a time limit. A failed write of the output, and a log that cannot be opened or written, share
// the io_error prefix; refusals and the other files have messages of their own.
const std::string io_error = "error: io error when listing tests: ";
const std::string log_warning = "warning: `--logfile` is deprecated";

struct Output {
    std::string what;
    std::vector<std::string> args;
    // The plain run and listing on a full device or a vanished reader are
    // covered by command_line_test.cpp.
    bool covered_elsewhere = false;
};

// Order matters for two entries: ALogFileThatCannotBeWrittenIsAnIoError takes the run as
// outputs[1] and the listing as outputs[2], so a new form of output belongs after those.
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
    // The word after the script becomes `$0` and the rest `$@`, so arguments arrive without being
    // split or expanded, while the redirections are pasted in as shell text. With `>&-` the script
    // reads `exec "$0" "$@" >&-`. Because `exec` replaces the shell, the status and signal seen
    // are the executable's own.
    args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirections, executable});
    return test_support::run_process(args, options);
}

// Compares the whole of standard error, so an extra line there fails too. The words `when listing
// tests` are expected for runs and the help as well.
void expect_io_error(const ProcessResult& result, const std::string& error,
                     const std::string& what) {
    EXPECT_EQ(result.signal, 0) << what;
    EXPECT_EQ(result.status, 101) << what;
    EXPECT_EQ(result.err, io_error + error + "\n") << what;
}

TEST(IoFaults, EveryOutputOnAFullDeviceOrAVanishedReaderIsAnIoError) {
    for (const Output& output : outputs) {
        if (output.covered_elsewhere) continue;
        ProcessOptions full = unlocked();
        full.stdout_path = "/dev/full";
        expect_io_error(run(executable, output.args, full), "No space left on device (os error 28)",
                        output.what + " on a full device");

        ProcessOptions gone = unlocked();
        // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default; the
        // signal check in expect_io_error tells that apart from the EPIPE error wanted here.
        gone.close_stdout_early = true;
        expect_io_error(run(executable, output.args, gone), "Broken pipe (os error 32)",
                        output.what + " to a vanished reader");
    }
}

TEST(IoFaults, EveryOutputWithStandardOutputClosedIsAnIoError) {
    for (const Output& output : outputs) {
        const ProcessResult result = run_redirected(">&-", output.args);
        expect_io_error(result, "Bad file descriptor (os error 9)", output.what);
        EXPECT_EQ(result.out, "") << output.what;
    }
}

TEST(IoFaults, WithNowhereToWriteTheStatusStillTells) {
    for (const Output& output : outputs) {
        const ProcessResult result = run_redirected(">/dev/full 2>/dev/full", output.args);
        EXPECT_EQ(result.signal, 0) << output.what;
        EXPECT_EQ(result.status, 101) << output.what;
    }
}

struct LogCase {
    std::string what;
    std::vector<std::string> args;
    std::string log;
    std::string error;
};

TEST(IoFaults, ALogFileThatCannotBeOpenedStopsBeforeTheRunOrListingStarts) {
    const ScratchDir scratch;
    const std::string plain_file = scratch.path("plain");
    std::ofstream(plain_file) << "a file, not a folder\n";
    const std::string missing = "No such file or directory (os error 2)";
    const std::string folder = "Is a directory (os error 21)";
    const std::string not_folder = "Not a directory (os error 20)";
    // The open fails in three ways: a folder in the path is missing, the path is itself a folder,
    // or a plain file stands where a folder is needed.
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
        // Equality, not a search: a heading or a listed name after the warning would show that
        // work began before the log was opened.
        EXPECT_EQ(result.out, log_warning) << c.what;
    }
}

TEST(IoFaults, ALogFileThatCannotBeWrittenIsAnIoError) {
    // For the plain run this gives just `--logfile /dev/full`. That device can be opened but
    // refuses writes, so the failure comes after the open, unlike in the test before.
    for (const Output& output : {outputs[1], outputs[2]}) {
        std::vector<std::string> args = output.args;
        args.insert(args.end(), {"--logfile", "/dev/full"});
        expect_io_error(run(executable, args), "No space left on device (os error 28)",
                        output.what);
    }
}

TEST(IoFaults, AnyTimeLimitTheSettingsAcceptHoldsForPassingTests) {
    // Each setting is two numbers with a comma between. The largest are 2^63 - 1 and 2^64 - 1,
    // where arithmetic on a limit could overflow and make a passing test seem late. The loop
    // variable is a value because the list holds string literals, each converted to a std::string.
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

struct Where {
    std::string role;  // as the refusal names it
    std::string name;  // the option or setting
};

const Where log_file{"--logfile", "--logfile"};
const Where xml_file{"XML_OUTPUT_FILE", "XML_OUTPUT_FILE"};
const Where exit_marker{"TEST_PREMATURE_EXIT_FILE", "TEST_PREMATURE_EXIT_FILE"};
const Where shard_status{"TEST_SHARD_STATUS_FILE", "TEST_SHARD_STATUS_FILE"};

// Runs the executable with each of `places` naming the path paired with it.
ProcessResult run_with_files(const std::vector<std::pair<Where, std::string>>& places) {
    ProcessOptions options = clean_options();
    // GNU timeout ends a run that is stuck after 20 seconds, with status 124. The callers expect 0
    // or 101, so a hang shows as a failed check instead of stopping the suite.
    std::vector<std::string> args{"/usr/bin/timeout", "20", executable};
    for (const auto& [where, path] : places) {
        if (where.name == log_file.name) {
            args.insert(args.end(), {"--logfile", path});
        } else {
            options.env[where.name] = path;
        }
    }
    return test_support::run_process(args, options);
}

TEST(IoFaults, TwoReportFilesThatAreOneFileAreRefusedBeforeTheRun) {
    const ScratchDir scratch;
    const std::string report = scratch.path("report");
    const std::string link = scratch.path("link");
    std::filesystem::create_symlink(report, link);
    const std::string kept = "an earlier report\n";
    // The log and the shard status file are not paired here: FilesThatCanBeSharedAreNotRefused
    // expects them to be accepted together.
    const std::vector<std::pair<Where, Where>> pairs{
        {log_file, xml_file},
        {log_file, exit_marker},
        {xml_file, exit_marker},
        {shard_status, exit_marker},
    };
    // By the same path and by other paths to the same file, made already or
    // not yet (then a path that only reads differently).
    const std::vector<std::pair<bool, std::vector<std::string>>> places{
        {true, {report, link}}, {false, {report, scratch.path("./report")}}};
    for (const auto& [first, second] : pairs) {
        for (const auto& [made, second_paths] : places) {
            for (const std::string& second_path : second_paths) {
                // Each run starts from a known state: the file is rewritten with `kept`, or
                // removed in case an earlier run left one behind.
                if (made) {
                    std::ofstream(report) << kept;
                } else {
                    std::filesystem::remove(report);
                }
                const ProcessResult result =
                    run_with_files({{first, report}, {second, second_path}});
                const std::string what = first.role + " and " + second.role + " by " + second_path +
                                         (made ? "" : ", not made yet");
                EXPECT_EQ(result.status, 101) << what;
                EXPECT_EQ(result.err, "error: " + first.role + " (`" + report + "`) and " +
                                          second.role + " (`" + second_path +
                                          "`) are the same file; each needs a file of its own\n")
                    << what;
                if (!made) continue;
                // The warning belongs to the pairs that begin with the log, since those alone pass
                // --logfile. The unchanged content then shows that nothing truncated the file
                // before the refusal.
                EXPECT_EQ(result.out, first.name == log_file.name ? log_warning : "") << what;
                EXPECT_EQ(read_file(report), kept) << what;
            }
        }
    }
}

TEST(IoFaults, FilesThatCanBeSharedAreNotRefused) {
    const ScratchDir scratch;
    const std::string log = scratch.path("log");
    const std::vector<std::vector<std::pair<Where, std::string>>> cases{
        // The status file is only touched: the log it shares a file with stays whole.
        {{log_file, log}, {shard_status, log}},
        // A device takes any number of writers.
        {{log_file, "/dev/null"}, {xml_file, "/dev/null"}},
    };
    for (const auto& places : cases) {
        const ProcessResult result = run_with_files(places);
        EXPECT_EQ(result.status, 0) << places[1].second << "\n" << result.err;
    }
    EXPECT_NE(read_file(log).find("ok " + note_test), std::string::npos) << read_file(log);
}

TEST(IoFaults, AFifoWithoutAReaderIsAnErrorNotAHang) {
    const ScratchDir scratch;
    const std::string fifo = scratch.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string reason = "No such device or address";
    // The text of ENXIO, which a non-blocking open for writing gives on a fifo without a reader; a
    // blocking open would wait for one. Of the four messages, the log's alone adds the number.
    const std::vector<std::pair<Where, std::string>> cases{
        {log_file, io_error + reason + " (os error 6)"},
        {xml_file, "error: cannot open the XML output file `" + fifo + "`: " + reason},
        {exit_marker, "error: cannot create the premature exit file `" + fifo + "`: " + reason},
        {shard_status, "error: cannot touch the shard status file `" + fifo + "`: " + reason},
    };
    for (const auto& [where, error] : cases) {
        const ProcessResult result = run_with_files({{where, fifo}});
        EXPECT_EQ(result.status, 101) << where.name;
        EXPECT_EQ(result.err, error + "\n") << where.name;
    }
}

TEST(IoFaults, AFifoWithAReaderTakesTheLog) {
    const ScratchDir scratch;
    const std::string fifo = scratch.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading across the run; the log fits the pipe's buffer.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK lets the open return although no writer has come yet, and O_CLOEXEC keeps the
    // child from inheriting the read end, so this process is the reader.
    ASSERT_GE(reader, 0);
    const ProcessResult result = run_with_files({{log_file, fifo}});
    std::array<char, 4096> buffer{};
    // The run is over, so the log is waiting in the pipe. One read takes at most 4096 bytes, and
    // both names searched for below have to be among them.
    const ssize_t got = ::read(reader, buffer.data(), buffer.size());
    ::close(reader);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_GT(got, 0);
    const std::string log(buffer.data(), static_cast<std::size_t>(got));
    EXPECT_NE(log.find("ok " + note_test + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ok " + summary_test + "\n"), std::string::npos) << log;
}

}  // namespace
