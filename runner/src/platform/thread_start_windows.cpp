#include "platform/thread_start.hpp"

#include <windows.h>

namespace verdict::platform {

// on_thread_start is never called here: Windows has no definition of thread
// creation to put first, and a vectored handler needs no fault stack.

const void* current_stack_low() noexcept {
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    ::GetCurrentThreadStackLimits(&low, &high);
    return reinterpret_cast<const void*>(low);
}

}  // namespace verdict::platform
