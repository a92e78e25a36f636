/*
 * Turns the platform layer's error results into FatalError, so callers in isolation code get a
 * usable value or an exception.
 */
#include "isolation/process.hpp"

#include <utility>

#include "fatal.hpp"

namespace verdict::isolation {
namespace {

// The message joins the refused call's name and the system's error text. The value is moved out,
// so types that cannot be copied pass through.
template <class T>
T or_refused(std::expected<T, platform::SystemError> result) {
    if (!result) {
        throw FatalError{std::string("isolation: ") + result.error().call + ": " +
                         platform::error_text(result.error().number)};
    }
    return std::move(*result);
}

}  // namespace

Pipe make_pipe() {
    return or_refused(platform::open_pipe());
}

UniqueFd memory_file(const std::string& bytes) {
    return or_refused(platform::open_memory_file(bytes));
}

ChildProcess launch_self(const Launch& launch, const GroupGuard* guard) {
    return or_refused(platform::spawn_self(launch, guard));
}

GroupGuard start_group_guard() {
    return or_refused(platform::start_group_guard());
}

}  // namespace verdict::isolation
