#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <span>

#include "platform/backtrace.hpp"

// Built where libdw's headers are missing: frames are named from the dynamic
// symbol table where the program exports them, and none has a file or line.
namespace verdict::platform {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

std::string exported_name(void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_sname == nullptr) return {};
    int status = 0;
    const std::unique_ptr<char, FreeDeleter> readable(
        abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status));
    return status == 0 ? std::string(readable.get()) : std::string(info.dli_sname);
}

}  // namespace

std::vector<StackFrame> current_stack(std::size_t depth) {
    // One more, for this function's own frame, which is left out.
    std::vector<void*> addresses(depth + 1);
    const int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
    std::vector<StackFrame> frames;
    if (count <= 1) return frames;
    for (void* const address :
         std::span(addresses).subspan(1, static_cast<std::size_t>(count) - 1)) {
        StackFrame frame;
        // The call that the return address follows.
        frame.function = exported_name(static_cast<char*>(address) - 1);
        frame.address = address;
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace verdict::platform
