// Runs isolation_suite as a process, isolated and in-process, and reads its
// JSON lines and JUnit document: what each test ended as, what the run
// counted, and that no process of the run is left behind.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "junit_schema.hpp"
#include "process.hpp"
#include "read_file.hpp"
#include "scratch_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessOptions;
using test_support::ProcessResult;
using test_support::read_file;
using test_support::ScratchDir;

// The build defines the macro as the path of the suite's program.
const std::string suite = ISOLATION_SUITE;

// A test's result as the JSON lines tell it.
struct Result {
    std::string event;
    // Message and output stay JSON-encoded, as the parser script prints them: an absent message is
    // the two characters "" and a line break is a backslash and an n. Text to look for in them
    // must be written in that form.
    std::string message;
    std::string output;
};

struct Report {
    // Keyed by name, so a second result for the same test would replace the first, and the size
    // counts distinct tests.
    std::map<std::string, Result> results;
    std::vector<std::string> started;  // names, in the order they started
    std::string summary;               // the suite's last event, with its counts
    std::string errors;                // from the JSON parser; empty when every line is JSON
};

// Python's parser reads the lines: each must be one JSON object, the text
// ending with a line break. It hands back the fields, one record a line.
Report read_report(const std::string& text) {
    // The records are split at the character 0x1f and at line breaks. Neither can occur inside a
    // message or an output, because json.dumps escapes control characters. A passing test gives
    // five fields: result, passes, ok, "" and "".
    static const std::string script = R"(import json, sys
lines = sys.argv[1].split("\n")
assert lines[-1] == "", "no line break at the end"
for line in lines[:-1]:
    event = json.loads(line)
    assert isinstance(event, dict), line
    if event["type"] == "test" and event["event"] == "started":
        print("started\x1f" + event["name"])
    elif event["type"] == "test":
        print("\x1f".join(["result", event["name"], event["event"], json.dumps(event.get("message", "")), json.dumps(event.get("stdout", ""))]))
    elif event["type"] == "suite" and event["event"] != "started":
        print("suite\x1f%s passed %d failed %d" % (event["event"], event["passed"], event["failed"]))
)";
    // The text travels as one command-line argument, which the system limits in length, so this
    // suits runs with modest output.
    const ProcessResult parsed =
        test_support::run_process({"/usr/bin/python3", "-c", script, text});
    Report report;
    // A failed assertion or a line that is not JSON ends the script with a nonzero status and its
    // traceback here. Records printed before that are still read below, so callers should check
    // `errors` too.
    if (parsed.status != 0) report.errors = parsed.err;
    for (const std::string& line : test_support::lines_of(parsed.out)) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        // getline drops an empty field at the end of a line, but the last field of a result is
        // JSON text of at least two quotes, so a result keeps its five fields.
        for (std::string field; std::getline(in, field, '\x1f');) fields.push_back(field);
        // The field count goes with the tag: two for a start or the summary, five for a result. A
        // line of another shape is passed over.
        if (fields.size() == 2 && fields[0] == "started") report.started.push_back(fields[1]);
        if (fields.size() == 2 && fields[0] == "suite") report.summary = fields[1];
        if (fields.size() == 5) report.results[fields[1]] = {fields[2], fields[3], fields[4]};
    }
    return report;
}

// The options tie a run to its scratch directory. The pid file's path does double duty: tests
// append ids to it, and as an environment setting unique to the run it marks the processes that
// inherited it.
ProcessOptions suite_options(const ScratchDir& scratch, bool isolated) {
    ProcessOptions options;
    for (const char* name : {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_SHUFFLE",
                             "VERDICT_SHUFFLE_SEED", "VERDICT_BACKTRACE", "VERDICT_TEST_TIMEOUT"}) {
        // Values exported in the developer's shell would change order, capture or timeouts; a test
        // that needs one of these sets it after this call.
        options.env[name] = std::nullopt;
    }
    // A sanitizer would report a crash itself and end the worker with a
    // status of its own: the runner's handlers alone speak here.
    const std::string handlers =
        "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
    // A test that ends its process (_exit) leaves the threads of the pool
    // that are through unjoined: no leak, as the process ends with them.
    for (const auto& [name, more] :
         {std::pair{"ASAN_OPTIONS", handlers},
          std::pair{"TSAN_OPTIONS", handlers + ":report_thread_leaks=0"}}) {
        const char* current = std::getenv(name);
        // Options the caller already has are kept and these go after them, joined by the colon the
        // sanitizers split at; of two settings of one option, the later counts.
        options.env[name] = current == nullptr ? more : std::string(current) + ":" + more;
    }
    options.env["VERDICT_UNSTABLE"] = "1";
    options.env["VERDICT_ISOLATE"] = isolated ? "1" : "0";
    options.env["ISOLATION_PIDS"] = scratch.path("pids");
    options.env["XML_OUTPUT_FILE"] = scratch.path("report.xml");
    return options;
}

// Puts the program and the JSON flags in front of the test's own arguments. The program must come
// first, as run_process takes the whole command line in one list.
std::vector<std::string> json_run(std::vector<std::string> args) {
    args.insert(args.begin(), {suite, "-Z", "unstable-options", "--format", "json"});
    return args;
}

// The processes whose environment holds `setting`: those a run started and
// left behind, when the setting is unique to the run.
std::vector<int> processes_with(const std::string& setting) {
    std::vector<int> found;
    // Entries in /proc/<pid>/environ end with a NUL. With it in the search text, a setting that
    // ends in "pids" does not match one that ends in "pids2".
    const std::string wanted = setting + '\0';
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // /proc also holds entries such as "self" and "meminfo"; std::stoi would throw on those,
        // so names with anything but digits are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::stoi(name) == ::getpid()) continue;
        const std::string environment = read_file(entry.path().string() + "/environ");
        if (("\0" + environment).find('\0' + wanted) != std::string::npos) {
            found.push_back(std::stoi(name));
        }
    }
    return found;
}

// A missing file gives an empty list, the same as a run whose processes are all gone, so this
// proves something just for tests that record an id.
std::vector<int> live_recorded_pids(const std::string& path) {
    std::vector<int> alive;
    std::ifstream in(path);
    for (int pid = 0; in >> pid;) {
        // Signal 0 delivers nothing and merely asks whether the id exists. A killed process that
        // nobody has reaped yet still counts as alive.
        if (::kill(pid, 0) == 0) alive.push_back(pid);
    }
    return alive;
}

// A sanitizer's report from the runner, a worker or a death check's child.
void expect_no_sanitizer_report(const std::string& err) {
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    // The undefined behaviour sanitizer words its findings this way, and such a line need not
    // contain "Sanitizer".
    EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
}

// Two views of the same question: ids that tests wrote down, and processes found by the run's
// setting in their environment, which also covers workers that recorded nothing. It looks once,
// without waiting.
void expect_nothing_left(const ScratchDir& scratch) {
    EXPECT_EQ(live_recorded_pids(scratch.path("pids")), std::vector<int>{});
    EXPECT_EQ(processes_with("ISOLATION_PIDS=" + scratch.path("pids")), std::vector<int>{});
}

// The same, for a run that killed processes that were not its children:
// the system reaps them a moment later.
void expect_nothing_left_soon(const ScratchDir& scratch) {
    // Polls for up to ten seconds until both lists are empty. The plain check after the loop does
    // the reporting, so on a timeout the failure shows the ids that remain.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!live_recorded_pids(scratch.path("pids")).empty() ||
            !processes_with("ISOLATION_PIDS=" + scratch.path("pids")).empty()) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    expect_nothing_left(scratch);
}

// What a test must have ended as. The event is compared whole, the other two as parts of the text.
// The empty string means different things in them: no message at all for in_message, any output
// for in_output.
struct Expected {
    std::string test;
    std::string event;
    std::string in_message;
    std::string in_output;
};

void expect_results(const Report& report, const std::vector<Expected>& expected) {
    for (const Expected& want : expected) {
        const auto found = report.results.find(want.test);
        // The ASSERT keeps the end iterator from being dereferenced. It leaves this helper at the
        // first missing test, so the entries after it go unchecked in that run.
        ASSERT_NE(found, report.results.end()) << want.test;
        EXPECT_EQ(found->second.event, want.event)
            << want.test << ": " << found->second.message << "\n"
            << found->second.output;
        // A test that fails inside its worker carries no message of how the worker ended.
        if (want.in_message.empty()) {
            // The field holds JSON text, so an empty message is two quote characters, not an empty
            // string.
            EXPECT_EQ(found->second.message, "\"\"") << want.test;
        } else {
            EXPECT_NE(found->second.message.find(want.in_message), std::string::npos)
                << want.test << ": " << found->second.message;
        }
        // Searching for an empty string succeeds at position 0, so entries without expected output
        // pass here whatever the test printed.
        EXPECT_NE(found->second.output.find(want.in_output), std::string::npos)
            << want.test << ": " << found->second.output;
    }
}

// The timeout of the run of every test: long enough for the slowest test
// that does not hang, under a sanitizer on a busy machine too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const std::string every_test_timeout = "15";
#else
// It must stay above the two seconds sleeps_two_seconds takes, which has to pass. It is text
// because the same characters appear in the expected message "timed out after 3 s".
const std::string every_test_timeout = "3";
#endif

// Every test of the suite, and what an isolated run with that timeout makes of it.
const std::vector<Expected> all_tests{
    {"passes", "ok", "", ""},
    {"fails", "failed", "", "right: 5"},
    {"segfaults", "failed", "signal 11 (SIGSEGV", "printed before the segfault"},
    {"aborts", "failed", "signal 6 (SIGABRT", ""},
    {"exits_with_zero", "failed", "the test ended its worker process: it called exit", ""},
    {"quick_exits", "failed", "the test ended its worker process: it called quick_exit", ""},
    {"underscore_exits_with_zero", "failed", "exit status 0", ""},
    {"overflows_its_stack", "failed", "signal 11 (SIGSEGV", ""},
    {"checks_in_a_destructor", "failed", "", "the file was closed"},
    {"throws_a_null_what", "failed", "", ""},
    {"runs_out_of_memory", "failed", "", ""},
    {"hangs", "failed", "timed out after " + every_test_timeout + " s", "printed before hanging"},
    {"bystander", "ok", "", ""},
    {"crashes_beside_a_bystander", "failed", "signal 11 (SIGSEGV", ""},
    {"crashes_on_its_thread_beside_a_bystander", "failed", "signal 11 (SIGSEGV", ""},
    {"sleeps_two_seconds", "ok", "", ""},
    {"prints_on_a_verdict_thread_and_crashes", "failed", "signal 11 (SIGSEGV",
     "printed on a verdict thread"},
    {"stops_its_worker", "failed", "the test stopped its worker process: signal 19 (SIGSTOP", ""},
    {"cuts_its_wire", "failed", "cut its worker process off from the runner", ""},
    {"cuts_its_wire_beside_a_bystander", "failed", "cut its worker process off from the runner",
     ""},
    {"starts_a_child_and_hangs", "failed", "timed out after " + every_test_timeout + " s", ""},
    {"reports_its_surroundings", "ok", "", ""},
    {"death_of_abort_passes", "ok", "", ""},
    {"death_with_its_text_passes", "ok", "", ""},
    {"second_death_check_runs_its_own_statement", "ok", "", ""},
    {"death_of_returning_statement_fails", "failed", "", "did not end the process"},
    {"death_of_exit_zero_fails", "failed", "", "it exited with status 0"},
    {"death_with_other_text_fails", "failed", "", "lacks the expected text"},
};

// The broadest run: it holds the suite to the all_tests table in the JSON lines, the counts and
// the JUnit document. A test added to the suite needs an entry there or a --skip here.
TEST(Isolation, EveryWayOfEndingAProcessCostsOnlyItsTest) {
    const ScratchDir scratch;
    ProcessOptions options = suite_options(scratch, true);
    options.env["VERDICT_TEST_TIMEOUT"] = every_test_timeout;
    std::vector<Expected> every_test = all_tests;
    // A failure on a thread of no test fails the run apart: it has a test of its own.
    std::vector<std::string> args{"--skip", "fails_on_a_plain_thread", "--skip", "floods"};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's own memory leaves no room for an address space limit.
    std::erase_if(every_test,
                  [](const Expected& test) { return test.test == "runs_out_of_memory"; });
    // The table and the command line must drop the same test, or the comparison of sizes below
    // fails.
    args.insert(args.end(), {"--skip", "runs_out_of_memory"});
#endif
    const ProcessResult run = test_support::run_process(json_run(args), options);

    EXPECT_EQ(run.status, 101) << run.err;
    expect_no_sanitizer_report(run.err);
    const Report report = read_report(run.out);
    EXPECT_EQ(report.errors, "") << run.out;
    expect_results(report, every_test);
    // expect_results looks up what the table names; the equal size adds that the run reported no
    // test the table lacks.
    EXPECT_EQ(report.results.size(), every_test.size());
    // Seven entries of the table end "ok". With all 28 entries that leaves 21 failures, and 20
    // when the memory test is dropped under a sanitizer.
    EXPECT_EQ(report.summary, "failed passed 7 failed " + std::to_string(every_test.size() - 7));

    const std::string junit = read_file(scratch.path("report.xml"));
    EXPECT_EQ(test_support::junit_schema_errors(junit), "");
    for (const Expected& test : every_test) {
        EXPECT_NE(junit.find(" name=\"" + test.test + "\""), std::string::npos) << test.test;
    }
    // starts_a_child_and_hangs leaves a process that is the worker's child, not the runner's, so
    // its end may show a moment late and the waiting form is needed.
    expect_nothing_left_soon(scratch);
}

TEST(Isolation, DeathChecksJudgeAlikeInBothModes) {
    // Takes the last six entries of all_tests, so the death checks must stay together at the end
    // of that table. The "death" filter below has to select the same six.
    const std::vector<Expected> deaths(all_tests.end() - 6, all_tests.end());
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(isolated ? "isolated" : "in-process");
        const ScratchDir scratch;
        const ProcessResult run =
            test_support::run_process(json_run({"death"}), suite_options(scratch, isolated));
        EXPECT_EQ(run.status, 101) << run.err;
        expect_no_sanitizer_report(run.err);
        const Report report = read_report(run.out);
        EXPECT_EQ(report.errors, "") << run.out;
        expect_results(report, deaths);
        // Aborting, dying with the expected text and the second check pass; returning, exiting
        // with 0 and dying with other text fail. The counts are the same whichever process the
        // test body runs in.
        EXPECT_EQ(report.summary, "failed passed 3 failed 3");
        expect_nothing_left(scratch);
    }
}

TEST(Isolation, TheTimeoutEndsATestInIsolationAndOnlyWarnsInProcess) {
    const ScratchDir scratch;
    ProcessOptions options = suite_options(scratch, true);
    // A quarter of the two seconds the sleeping test needs, yet ample for `passes`, which shares
    // the run and must not be hit.
    options.env["VERDICT_TEST_TIMEOUT"] = "0.5";
    const auto args = json_run({"--exact", "sleeps_two_seconds", "passes"});
    const ProcessResult isolated = test_support::run_process(args, options);
    EXPECT_EQ(isolated.status, 101);
    expect_results(
        read_report(isolated.out),
        {{"sleeps_two_seconds", "failed", "timed out after 0.5 s", ""}, {"passes", "ok", "", ""}});

    // The same half second is kept and isolation alone is switched off: the sleeping test now runs
    // to its end, the run succeeds and the setting earns a warning.
    options.env["VERDICT_ISOLATE"] = "0";
    const ProcessResult in_process = test_support::run_process(args, options);
    EXPECT_EQ(in_process.status, 0);
    EXPECT_NE(in_process.err.find("warning: VERDICT_TEST_TIMEOUT ends tests only in isolation"),
              std::string::npos)
        << in_process.err;
    expect_results(read_report(in_process.out), {{"sleeps_two_seconds", "ok", "", ""}});

    // Isolation is still off here, so a value that is no number is refused even in the mode where
    // it would end no test.
    options.env["VERDICT_TEST_TIMEOUT"] = "soon";
    const ProcessResult refused = test_support::run_process(args, options);
    EXPECT_EQ(refused.status, 101);
    EXPECT_NE(refused.err.find("VERDICT_TEST_TIMEOUT must be a positive number of seconds"),
              std::string::npos)
        << refused.err;
}

// Each case pairs a test that ends its worker with one that merely shares it. The culprit keeps
// the blame, the other gets a second run and must pass. When the worker can name the culprit the
// note does so; otherwise both run again alone.
TEST(Isolation, TestsBesideAWorkersEndRunAgainAndSaySo) {
    struct Case {
        std::string what;
        std::vector<std::string> tests;
        Expected culprit;
        // The one that shares the worker, which need not be the suite's test of that name: in the
        // case of the silent exit it is sleeps_two_seconds, still asleep when the worker ends.
        Expected bystander;
    };
    const std::vector<Case> cases{
        {"the worker names the test that crashed",
         {"bystander", "crashes_beside_a_bystander"},
         {"crashes_beside_a_bystander", "failed", "signal 11 (SIGSEGV", ""},
         {"bystander", "ok", "",
          "ran again in a fresh worker: test `crashes_beside_a_bystander` ended the worker"}},
        {"the worker names the test whose own thread crashed",
         {"bystander", "crashes_on_its_thread_beside_a_bystander"},
         {"crashes_on_its_thread_beside_a_bystander", "failed", "signal 11 (SIGSEGV", ""},
         {"bystander", "ok", "",
          "ran again in a fresh worker: test `crashes_on_its_thread_beside_a_bystander` ended "
          "the worker"}},
        {"nobody is named: each runs again alone",
         {"sleeps_two_seconds", "underscore_exits_with_zero"},
         {"underscore_exits_with_zero", "failed", "exit status 0", "ran again alone"},
         {"sleeps_two_seconds", "ok", "", "ran again alone: its worker ended (exit status 0)"}},
        {"a stopped worker names nobody: each runs again alone",
         {"bystander", "stops_its_worker"},
         {"stops_its_worker", "failed", "the test stopped its worker process: signal 19 (SIGSTOP",
          "ran again alone"},
         {"bystander", "ok", "", "ran again alone: its worker stopped (signal 19 (SIGSTOP"}},
        {"a cut wire names nobody: each runs again alone",
         {"bystander", "cuts_its_wire_beside_a_bystander"},
         {"cuts_its_wire_beside_a_bystander", "failed",
          "cut its worker process off from the runner", "ran again alone"},
         {"bystander", "ok", "", "ran again alone: its worker was cut off from the runner"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const ScratchDir scratch;
        // Two threads let both tests be under way in one worker, without which nothing would need
        // a second run. The note on a passing test is looked for in its output, which
        // --show-output asks for.
        std::vector<std::string> args{"--exact", "--test-threads", "2", "--show-output"};
        args.insert(args.end(), test.tests.begin(), test.tests.end());
        ProcessOptions options = suite_options(scratch, true);
        // Far beyond every case's run: a worker nobody watches ends by it, not by a hung run.
        options.env["VERDICT_TEST_TIMEOUT"] = "20";
        const ProcessResult run = test_support::run_process(json_run(args), options);
        EXPECT_EQ(run.status, 101);
        expect_no_sanitizer_report(run.err);
        const Report report = read_report(run.out);
        expect_results(report, {test.culprit, test.bystander});
        // The test that ran twice is counted once, by its final result.
        EXPECT_EQ(report.summary, "failed passed 1 failed 1");
        // The rerun is also announced on standard error, so it is visible to someone who does not
        // read the tests' output.
        EXPECT_NE(run.err.find("note: test `" + test.bystander.test + "` ran again"),
                  std::string::npos)
            << run.err;
    }
}

TEST(Isolation, MuchOutputCrossesInTimeAndACrashAfterItIsChargedWithItsSignal) {
    const ScratchDir scratch;
    ProcessOptions options = suite_options(scratch, true);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer watches every byte copied: ten megabytes take seconds on
    // a busy machine.
    options.env["VERDICT_TEST_TIMEOUT"] = "30";
#else
    options.env["VERDICT_TEST_TIMEOUT"] = "3";
#endif
    const ProcessResult run = test_support::run_process(
        json_run({"--test-threads", "2", "--show-output", "floods"}), options);
    EXPECT_EQ(run.status, 101);
    // Too long a text for the JSON parser's command line: each test's line is read here.
    std::string json_output;
    // This is the output as JSON spells it: 99 letters and the two characters of an escaped line
    // break, 101 a line and 10,100,000 in all, where the test itself printed 10,000,000 bytes.
    for (int i = 0; i < 100'000; ++i) json_output += std::string(99, 'x') + "\\n";
    // The end of the stdout field; a test that ran again has a note before it.
    json_output += '"';
    std::map<std::string, std::string> lines;
    for (const std::string& line : test_support::lines_of(run.out)) {
        for (const char* name : {"floods_ten_megabytes", "floods_ten_megabytes_and_crashes"}) {
            // The closing quote after the name matters: without it the shorter name would also
            // match the line of floods_ten_megabytes_and_crashes.
            if (test_support::contains(line,
                                       R"("name": ")" + std::string(name) + R"(", "event": ")"))
                lines[name] = line;
        }
    }
    // Both lines must be there before the lookups below, since operator[] would quietly add an
    // empty entry for a missing name.
    ASSERT_EQ(lines.size(), 2u) << run.err;
    const std::string& passed = lines["floods_ten_megabytes"];
    EXPECT_TRUE(test_support::contains(passed, R"("event": "ok")")) << passed.substr(0, 200);
    // Every byte arrives, once.
    const std::size_t at = passed.find(json_output);
    EXPECT_NE(at, std::string::npos) << passed.size();
    // A second copy of the output would make the line at least `at` plus twice that length, so
    // staying below it rules out duplicated output while leaving room for the other fields.
    EXPECT_LT(passed.size(), at + 2 * json_output.size()) << passed.size();
    const std::string& crashed = lines["floods_ten_megabytes_and_crashes"];
    EXPECT_TRUE(test_support::contains(crashed, "signal 11 (SIGSEGV")) << crashed.substr(0, 200);
    // The crash follows straight after the printing, so finding the whole text shows that nothing
    // still on its way was lost with the worker.
    EXPECT_TRUE(test_support::contains(crashed, json_output)) << crashed.size();
}

TEST(Isolation, ACutWireChargesTheTestThatCutItNotALaterOne) {
    const ScratchDir scratch;
    ProcessOptions options = suite_options(scratch, true);
    options.env["VERDICT_TEST_TIMEOUT"] = "20";
    // With one thread no test runs beside the one that cuts the wire, so the blame must fall on it
    // alone and segfaults must keep its own signal and output.
    const ProcessResult run = test_support::run_process(
        json_run({"--exact", "--test-threads", "1", "cuts_its_wire", "segfaults", "passes"}),
        options);
    EXPECT_EQ(run.status, 101);
    const Report report = read_report(run.out);
    EXPECT_EQ(report.errors, "") << run.out;
    expect_results(report,
                   {{"cuts_its_wire", "failed", "cut its worker process off from the runner", ""},
                    {"segfaults", "failed", "signal 11 (SIGSEGV", "printed before the segfault"},
                    {"passes", "ok", "", ""}});
    EXPECT_EQ(report.summary, "failed passed 1 failed 2");
    // segfaults never ran beside the cut: it needs no note.
    EXPECT_FALSE(test_support::contains(report.results.at("segfaults").output, "ran again"));
    expect_nothing_left(scratch);
}

// Runs the suite with `args` in the background, waits until a test recorded
// a process id, sends `signal` to the runner and reports its status on
// standard error as "status N". SIGINT stays ignored, as in a background job.
ProcessResult signal_mid_run(const ScratchDir& scratch, bool isolated, const std::string& signal,
                             const std::vector<std::string>& args) {
    // The subshell ignores SIGINT before exec, which keeps ignored signals ignored, and exec makes
    // $! the runner's own id. The loop waits for a nonempty pid file without limit, so the chosen
    // tests must include one that records an id. wait reports a death by signal as 128 plus its
    // number.
    const std::string script = R"(pids="$1"; signal="$2"; shift 2
(trap '' INT; exec "$@") & runner=$!
while [ ! -s "$pids" ]; do sleep 0.05; done
sleep 0.2
kill -$signal $runner
wait $runner
echo "status $?" >&2)";
    // The "sh" after the script becomes $0, so the pid file is $1 and the signal $2; after the
    // shift, "$@" is exactly the runner's command.
    std::vector<std::string> argv{"/bin/sh", "-c", script, "sh", scratch.path("pids"), signal};
    const auto run_args = json_run(args);
    argv.insert(argv.end(), run_args.begin(), run_args.end());
    return test_support::run_process(argv, suite_options(scratch, isolated));
}

TEST(Isolation, AnIgnoredSigintStaysIgnoredInBothModes) {
    for (const bool isolated : {false, true}) {
        SCOPED_TRACE(isolated ? "isolated" : "in-process");
        const ScratchDir scratch;
        // sleeps_two_seconds records its id and then sleeps, so a signal sent about 0.2 seconds
        // later arrives while it is still running.
        const ProcessResult run =
            signal_mid_run(scratch, isolated, "INT", {"--exact", "sleeps_two_seconds", "passes"});
        // A runner that SIGINT had ended would show as status 130, which is 128 plus 2.
        EXPECT_NE(run.err.find("status 0"), std::string::npos) << run.err;
        const Report report = read_report(run.out);
        expect_results(report, {{"sleeps_two_seconds", "ok", "", ""}, {"passes", "ok", "", ""}});
        EXPECT_EQ(report.summary, "ok passed 2 failed 0");
        expect_nothing_left(scratch);
    }
}

// SIGKILL cannot be caught, so the runner gets no chance to clean up; the worker and the `sleep
// 1000` its test started must go away all the same.
TEST(Isolation, SigkillToTheRunnerLeavesNoProcessOfATestBehind) {
    const ScratchDir scratch;
    const ProcessResult run =
        signal_mid_run(scratch, true, "KILL", {"--exact", "starts_a_child_and_hangs"});
    // 137 is 128 plus 9, the number of SIGKILL: the runner did die by the signal and not by an
    // error of its own.
    EXPECT_NE(run.err.find("status 137"), std::string::npos) << run.err;
    expect_nothing_left_soon(scratch);
    // Runs after the checks, so that a failure here does not leave the long sleeper behind on the
    // machine.
    for (const int pid : live_recorded_pids(scratch.path("pids"))) ::kill(pid, SIGKILL);
}

TEST(Isolation, SelectionOrderAndEventsAreThoseOfTheInProcessRun) {
    // The fixed seed and the single thread make the order repeatable, so whole lines can be
    // compared. The filters pick tests that leave the process running or end it just inside a
    // death check, as the in-process run must reach its end.
    const auto args = json_run(
        {"--shuffle-seed", "7", "--test-threads", "1", "--skip", "plain_thread", "pass", "fails"});
    // Indexed by the mode: 0 holds the in-process run, 1 the isolated one.
    std::vector<std::string> lines[2];
    for (const bool isolated : {false, true}) {
        const ScratchDir scratch;
        const ProcessResult run = test_support::run_process(args, suite_options(scratch, isolated));
        EXPECT_EQ(run.status, 101);
        // Thread ids differ from run to run.
        const std::regex thread_id(R"(\(\d+\) panicked)");
        // A panic line such as "(4711) panicked" becomes "(ID) panicked" in both runs before they
        // are compared.
        lines[isolated] =
            test_support::lines_of(std::regex_replace(run.out, thread_id, "(ID) panicked"));
        // The last lines carry the run's time.
        ASSERT_GE(lines[isolated].size(), 2u);
        // The size is unsigned, so with fewer than two lines the subtraction would wrap to a huge
        // number; the ASSERT before it prevents that.
        lines[isolated].resize(lines[isolated].size() - 2);
    }
    EXPECT_EQ(lines[0], lines[1]);

    for (const bool isolated : {false, true}) {
        const ScratchDir scratch;
        const ProcessResult listed =
            test_support::run_process({suite, "--list", "death"}, suite_options(scratch, isolated));
        // Reuses the two slots: the lines of the runs have been compared by now and are replaced
        // by the plain listings.
        lines[isolated] = test_support::lines_of(listed.out);
    }
    EXPECT_EQ(lines[0], lines[1]);
}

TEST(Isolation, AFailureOnAThreadOfNoTestFailsTheRunAsInProcess) {
    // `passes` runs alongside so that the run also holds a test with nothing wrong; the stray
    // failure must still turn the exit status to 101.
    const auto args = json_run({"--exact", "fails_on_a_plain_thread", "passes"});
    ProcessResult runs[2];
    for (const bool isolated : {false, true}) {
        const ScratchDir scratch;
        runs[isolated] = test_support::run_process(args, suite_options(scratch, isolated));
    }
    for (const ProcessResult& run : runs) {
        EXPECT_EQ(run.status, 101);
        EXPECT_NE(run.err.find("1 check failed on threads that belong to no test"),
                  std::string::npos)
            << run.err;
        // The failure is reported in a count of its own in the JSON as well as in words on
        // standard error, in both modes.
        EXPECT_NE(run.out.find(R"("stray_failures": 1)"), std::string::npos) << run.out;
    }
}

TEST(Isolation, AWorkerHoldsOnlyItsPipesAndSeesTheUsersArgumentsAndEnvironment) {
    const ScratchDir scratch;
    ProcessOptions options = suite_options(scratch, true);
    options.env["ISOLATION_USER_SETTING"] = "kept";
    // The shell opens descriptor 7 before it becomes the runner, so the runner inherits it. The
    // worker's list must not show a 7: what the runner was handed does not reach the tests.
    const ProcessResult run =
        test_support::run_process({"/bin/sh", "-c", "exec 7</dev/null; exec \"$@\"", "sh", suite,
                                   "--exact", "--show-output", "reports_its_surroundings"},
                                  options);
    EXPECT_EQ(run.status, 0);
    // Standard input, output and error, the pipes for events and for last
    // words, and the one the supervisor asks for output on.
    EXPECT_NE(run.out.find("descriptors: 0 1 2 4 5 6\n"
                           "arguments: --exact --show-output reports_its_surroundings\n"
                           "user setting: kept\nworker marker: absent\n"),
              std::string::npos)
        << run.out;
}

TEST(Isolation, ForceRunInProcessWinsOverTheSetting) {
    const ScratchDir scratch;
    // In isolation the same test is a plain failure with a signal in its message. Here the flag
    // has to beat VERDICT_ISOLATE=1, and the sign of that is the runner itself dying by the abort.
    const ProcessResult run = test_support::run_process(
        {suite, "-Z", "unstable-options", "--force-run-in-process", "--exact", "aborts"},
        suite_options(scratch, true));
    // In the runner's own process an abort ends the run.
    EXPECT_EQ(run.signal, SIGABRT) << run.out << run.err;
}

TEST(Isolation, FailFastStopsAtTheFirstFailureAsInProcess) {
    const ScratchDir scratch;
    const ProcessResult run =
        test_support::run_process(json_run({"--fail-fast", "--test-threads", "1", "--exact",
                                            "bystander", "crashes_beside_a_bystander", "passes"}),
                                  suite_options(scratch, true));
    EXPECT_EQ(run.status, 101);
    const Report report = read_report(run.out);
    // Three tests were chosen and two have results: `passes` comes after the crash in this run and
    // must not be reported.
    EXPECT_EQ(report.results.size(), 2u);
    expect_results(report, {{"bystander", "ok", "", ""},
                            {"crashes_beside_a_bystander", "failed", "SIGSEGV", ""}});
    expect_nothing_left(scratch);
}

TEST(Isolation, SigtermToTheRunnerEndsItsWorkersAndKeepsTheReports) {
    const ScratchDir scratch;
    // The shell sends SIGTERM once the hanging test is under way, then
    // tells on standard error how the runner ended.
    const std::string script = R"(pids="$1"; shift
"$@" & runner=$!
while [ ! -s "$pids" ]; do sleep 0.05; done
sleep 0.2
kill -TERM $runner
wait $runner
echo "status $?" >&2)";
    // As the script shifts once, $1 is the pid file and the rest is the runner's command; the "sh"
    // before them fills $0.
    std::vector<std::string> args{"/bin/sh", "-c", script, "sh", scratch.path("pids")};
    // `hangs` records its id, which releases the waiting shell, and then never returns. The second
    // thread keeps it from holding up `passes`.
    const auto run_args = json_run({"--exact", "--test-threads", "2", "passes", "hangs"});
    args.insert(args.end(), run_args.begin(), run_args.end());
    const ProcessResult run = test_support::run_process(args, suite_options(scratch, true));

    // 143 is 128 plus 15, the number of SIGTERM: the runner finishes its reports and still ends
    // with the status of a process killed by that signal.
    EXPECT_NE(run.err.find("status 143"), std::string::npos) << run.err;
    expect_no_sanitizer_report(run.err);
    EXPECT_NE(run.err.find("error: test `hangs` was running at SIGTERM"), std::string::npos)
        << run.err;
    const Report report = read_report(run.out);
    EXPECT_EQ(report.errors, "") << run.out;
    // The interrupted test gets a result like any other, with the output it had printed so far,
    // and counts as a failure in the summary.
    expect_results(report,
                   {{"passes", "ok", "", ""},
                    {"hangs", "failed", "interrupted by SIGTERM", "printed before hanging"}});
    EXPECT_EQ(report.summary, "failed passed 1 failed 1");
    // The document must be complete and valid even though the run was cut short, with the
    // interrupted test listed in it.
    const std::string junit = read_file(scratch.path("report.xml"));
    EXPECT_EQ(test_support::junit_schema_errors(junit), "");
    EXPECT_NE(junit.find(" name=\"hangs\""), std::string::npos);
    // The form without waiting is enough to ask for here: by the time the runner has ended, its
    // workers must be gone already.
    expect_nothing_left(scratch);
}

}  // namespace
