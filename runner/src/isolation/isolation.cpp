/*
 * Decides which part this process plays and where the selected tests run: under a supervisor with
 * workers, or right here.
 */
#include "isolation/isolation.hpp"

#include "capture/capture.hpp"
#include "isolation/death_child.hpp"
#include "isolation/interrupt.hpp"
#include "isolation/process.hpp"
#include "isolation/settings.hpp"
#include "isolation/supervisor.hpp"
#include "isolation/worker.hpp"
#include "platform/write.hpp"

namespace verdict::isolation {

void take_role(const std::vector<std::string>& args, const Options& options,
               const std::vector<TestDescriptor>& tests) {
    // Comes before the roles because a worker runs tests too, and a death check among them
    // launches another process.
    keep_arguments(args);
    run_if_death_child(tests);
    run_if_worker(options, tests);
}

void end_if_interrupted() {
    flush_standard_output();
    end_by_interrupt();
}

// The timeout is read before the mode is chosen, so a bad value such as 0 throws even when no
// isolation is wanted.
bool run_selection(const RunSetup& setup, Selection selection) {
    const EnvLookup env = process_environment();
    const std::optional<TestTimeout> timeout = test_timeout(env);
    if (isolation_wanted(*setup.options, env)) {
        return supervise(setup, std::move(selection), timeout);
    }
    if (timeout) {
        static_cast<void>(platform::write_all(
            platform::standard_error(),
            "warning: VERDICT_TEST_TIMEOUT ends tests only in isolation (VERDICT_ISOLATE=1); "
            "in this process a test that runs over it is not ended\n"));
    }
    return run_tests(setup, std::move(selection));
}

}  // namespace verdict::isolation
