/*
 * A POSIX handle is the descriptor number itself, so nothing is opened or duplicated here and
 * closing stays with the descriptor's owner.
 */
#include "platform/handle.hpp"

#include <unistd.h>

namespace verdict::platform {

NativeHandle standard_output() noexcept {
    return NativeHandle{STDOUT_FILENO};
}

NativeHandle standard_error() noexcept {
    return NativeHandle{STDERR_FILENO};
}

NativeHandle handle_of_descriptor(int descriptor) noexcept {
    return NativeHandle{descriptor};
}

}  // namespace verdict::platform
