#include "platform/thread_start.hpp"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <memory>
#include <new>

namespace verdict::platform {
namespace {

// What a thread started through the definition below runs.
struct ThreadStart {
    void* (*function)(void*);
    void* argument;
};

void* start_thread(void* context) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(context));
    const ThreadStart run = *start;
    start.reset();
    on_thread_start();
    return run.function(run.argument);
}

}  // namespace

const void* current_stack_low() noexcept {
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return nullptr;
    void* low = nullptr;
    std::size_t size = 0;
    if (::pthread_attr_getstack(&attributes, &low, &size) != 0) low = nullptr;
    ::pthread_attr_destroy(&attributes);
    return low;
}

}  // namespace verdict::platform

// Without a fault stack, a stack overflow on a thread ends the process
// before any handler can say a word. This definition comes first among the
// process's and hands to the next one.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*function)(void*), void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next_create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (next_create == nullptr) return EAGAIN;
    std::unique_ptr<verdict::platform::ThreadStart> start;
    try {
        // Through the program's own operator new, which may be replaced.
        start = std::make_unique<verdict::platform::ThreadStart>(function, argument);
    } catch (const std::bad_alloc&) {
        return next_create(thread, attributes, function, argument);
    }
    const int error = next_create(thread, attributes, verdict::platform::start_thread, start.get());
    if (error == 0) static_cast<void>(start.release());
    return error;
}
