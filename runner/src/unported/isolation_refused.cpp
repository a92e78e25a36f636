// Where worker processes have no port yet (Windows), isolation and death
// checks are refused by name rather than left out of the link.

#include "fatal.hpp"
#include "isolation/supervisor.hpp"
#include "isolation/worker.hpp"
#include "verdict/death.hpp"

namespace verdict {
namespace {

constexpr std::string_view not_ported =
    "this system has no port of the runner's worker processes yet";

}  // namespace

namespace isolation {

bool supervise(const RunSetup&, Selection, const std::optional<TestTimeout>&) {
    throw FatalError{"VERDICT_ISOLATE is refused: " + std::string(not_ported)};
}

// No process is started as a worker here.
void run_if_worker(const Options&, const std::vector<TestDescriptor>&) {}

}  // namespace isolation

namespace detail {

void check_death(SourcePosition where, std::string_view statement, void (*)(void*), void*,
                 std::optional<std::string_view>) {
    fail(where, "death check failed: `" + std::string(statement) +
                    "` could not run in a process of its own: " + std::string(not_ported));
}

}  // namespace detail
}  // namespace verdict
