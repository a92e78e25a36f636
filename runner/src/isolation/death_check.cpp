/*
 * Checks that a statement ends its process by running it in a second copy of the program. The same
 * check runs on both sides: the parent counts the check, launches the child and judges its exit
 * status and standard error, while the child repeats the test, passes over checks that are not its
 * own and runs the statement at the matching one.
 */
#include "capture/capture.hpp"
#include "failure/running_tests.hpp"
#include "fatal.hpp"
#include "isolation/death_child.hpp"
#include "isolation/process.hpp"
#include "platform/this_process.hpp"
#include "verdict/death.hpp"
#include "verdict/debug.hpp"

namespace verdict::detail {
namespace {

using namespace verdict::isolation;

// The ordinal of the next death check of `test` on this thread. Keyed by the
// name's text: a thread's slot for its test's name is reused by the next test.
unsigned next_ordinal(std::string_view test) {
    // Counts from 0, so a test's third check on this thread gets 2.
    thread_local std::string counted;
    thread_local unsigned next = 0;
    if (counted != test) {
        counted = test;
        next = 0;
    }
    return next++;
}

struct Death {
    platform::ProcessEnd end;
    std::string stderr_text;
};

Death watch(std::string_view test, unsigned ordinal) {
    Pipe errors = make_pipe();
    // The second check of test `a::b` in process 4242 yields "VERDICT_DEATH_CHECK=4242:1:a::b".
    // The name goes last because it may hold colons itself.
    const Launch launch{.settings = {std::string(death_setting) + "=" +
                                     std::to_string(platform::current_process_id()) + ":" +
                                     std::to_string(ordinal) + ":" + std::string(test)},
                        .given = {{errors.write.get(), platform::given_standard_error}},
                        .quiet_stdout = true};
    ChildProcess child = launch_self(launch);
    // The parent's own write end must go first, or the read below would never see the end of the
    // pipe. Reading comes before waiting, since a child that fills the pipe would block and never
    // end.
    errors.write.reset();
    Death death;
    death.stderr_text = read_to_end(errors.read.get());
    death.end = child.finish();
    return death;
}

std::string how(const platform::ProcessEnd& end) {
    if (end.killed) return "it was ended by " + platform::signal_number_text(end.code);
    return "it exited with status " + std::to_string(end.code);
}

// Status 0 counts as survival, which is why the child exits with 0 whenever the statement did not
// end it.
bool died(const platform::ProcessEnd& end) {
    return end.killed || end.code != 0;
}

}  // namespace

void check_death(SourcePosition where, std::string_view statement, void (*run)(void*),
                 void* context, std::optional<std::string_view> stderr_text) {
    const std::string_view* test = running_test_name();
    if (test == nullptr) fail(where, "a death check runs only on its test's own thread");
    // Taken before parent and child part ways, so both count the checks alike.
    const unsigned ordinal = next_ordinal(*test);
    if (const auto& target = death_target()) {
        // The child runs only its own check; the ones before it passed in the parent.
        if (*test != target->test || ordinal != target->ordinal) return;
        // Coming back from this call means the statement survived; exiting with 0 reports that to
        // the parent.
        run(context);
        flush_standard_output();
        platform::exit_now(0);
    }
    const std::string quoted = "`" + std::string(statement) + "`";
    Death death;
    try {
        death = watch(*test, ordinal);
    } catch (const FatalError& error) {
        fail(where, "death check failed: " + quoted +
                        " could not run in a process of its own: " + error.message);
    }
    if (!died(death.end)) {
        fail(where, "death check failed: " + quoted +
                        " did not end the process by a signal or a non-zero exit status; " +
                        how(death.end) + "\n standard error: " + debug_string(death.stderr_text));
    }
    // An absent expectation skips this test; a present one need only occur somewhere in the
    // output.
    if (stderr_text && death.stderr_text.find(*stderr_text) == std::string::npos) {
        fail(where, "death check failed: " + quoted + " ended the process (" + how(death.end) +
                        "), but its standard error lacks the expected text\n expected text: " +
                        debug_string(*stderr_text) +
                        "\n standard error: " + debug_string(death.stderr_text));
    }
}

}  // namespace verdict::detail
