/*
 * Reads SIGPIPE's action and this thread's signal mask from inside a running test, changing
 * neither.
 */
#include <pthread.h>
#include <signal.h>

#include "fault_suite_system.hpp"
#include "verdict/test.hpp"

VERDICT_TEST(sigpipe_is_default) {
    struct sigaction action {};
    VERDICT_CHECK(::sigaction(SIGPIPE, nullptr, &action) == 0, "sigaction failed");
    VERDICT_CHECK(action.sa_handler == SIG_DFL, "SIGPIPE is not at its default action");
    sigset_t blocked;
    // With a null set this only queries the mask, and SIG_BLOCK is ignored.
    VERDICT_CHECK(::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0, "sigmask failed");
    VERDICT_CHECK(sigismember(&blocked, SIGPIPE) == 0, "SIGPIPE is blocked");
}

std::vector<const verdict::TestDescriptor*> faults::system_tests() {
    return {&sigpipe_is_default_test};
}
