#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "capture/capture.hpp"
#include "failure/running_tests.hpp"
#include "fatal.hpp"
#include "isolation/death_child.hpp"
#include "isolation/process.hpp"
#include "verdict/death.hpp"
#include "verdict/debug.hpp"

namespace verdict::detail {
namespace {

using namespace verdict::isolation;

// The ordinal of the next death check of `test` on this thread. Keyed by the
// name's text: a thread's slot for its test's name is reused by the next test.
unsigned next_ordinal(std::string_view test) {
    thread_local std::string counted;
    thread_local unsigned next = 0;
    if (counted != test) {
        counted = test;
        next = 0;
    }
    return next++;
}

struct Death {
    int status = 0;
    std::string stderr_text;
};

Death watch(std::string_view test, unsigned ordinal) {
    Pipe errors = make_pipe();
    const Launch launch{{std::string(death_setting) + "=" + std::to_string(::getpid()) + ":" +
                         std::to_string(ordinal) + ":" + std::string(test)},
                        {{errors.write.get(), STDERR_FILENO}},
                        true};
    const auto child = static_cast<pid_t>(launch_self(launch));
    errors.write.reset();
    Death death;
    death.stderr_text = read_to_end(errors.read.get());
    death.status = wait_for(child);
    return death;
}

std::string how(int status) {
    if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
    return "it exited with status " + std::to_string(WEXITSTATUS(status));
}

bool died(int status) {
    return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

}  // namespace

void check_death(SourcePosition where, std::string_view statement, void (*run)(void*),
                 void* context, std::optional<std::string_view> stderr_text) {
    const std::string_view* test = running_test_name();
    if (test == nullptr) fail(where, "a death check runs only on its test's own thread");
    const unsigned ordinal = next_ordinal(*test);
    if (const auto& target = death_target()) {
        // The child runs only its own check; the ones before it passed in the parent.
        if (*test != target->test || ordinal != target->ordinal) return;
        run(context);
        flush_standard_output();
        ::_exit(0);
    }
    const std::string quoted = "`" + std::string(statement) + "`";
    Death death;
    try {
        death = watch(*test, ordinal);
    } catch (const FatalError& error) {
        fail(where, "death check failed: " + quoted +
                        " could not run in a process of its own: " + error.message);
    }
    if (!died(death.status)) {
        fail(where, "death check failed: " + quoted +
                        " did not end the process by a signal or a non-zero exit status; " +
                        how(death.status) +
                        "\n standard error: " + debug_string(death.stderr_text));
    }
    if (stderr_text && death.stderr_text.find(*stderr_text) == std::string::npos) {
        fail(where, "death check failed: " + quoted + " ended the process (" + how(death.status) +
                        "), but its standard error lacks the expected text\n expected text: " +
                        debug_string(*stderr_text) +
                        "\n standard error: " + debug_string(death.stderr_text));
    }
}

}  // namespace verdict::detail
