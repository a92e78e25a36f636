#include "platform/backtrace.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace verdict::platform {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// DbgHelp, loaded on the first backtrace so that a run without one never
// pays for it, and left loaded: a report at exit may still ask for a stack. Its functions are not
// safe on two threads at once: every call is made under `lock`.
class DebugHelp {
  public:
    DebugHelp() {
        module_ = ::LoadLibraryW(L"dbghelp.dll");
        if (module_ == nullptr) return;
        initialize_ = find<Initialize>("SymInitialize");
        set_options_ = find<SetOptions>("SymSetOptions");
        from_address_ = find<FromAddress>("SymFromAddr");
        line_ = find<LineFromAddress>("SymGetLineFromAddr64");
        ready_ = initialize_ != nullptr && set_options_ != nullptr && from_address_ != nullptr;
        if (!ready_) return;
        set_options_(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES |
                     SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_NO_PROMPTS);
        ready_ = initialize_(::GetCurrentProcess(), nullptr, TRUE) != FALSE;
    }

    DebugHelp(const DebugHelp&) = delete;
    DebugHelp& operator=(const DebugHelp&) = delete;

    void name(StackFrame& frame) {
        if (!ready_) return;
        const std::lock_guard guard(lock_);
        // The call that the return address follows.
        const auto address = reinterpret_cast<DWORD64>(frame.address) - 1;
        struct {
            SYMBOL_INFO info;
            char rest[max_name];
        } symbol{};
        symbol.info.SizeOfStruct = sizeof(SYMBOL_INFO);
        symbol.info.MaxNameLen = max_name;
        DWORD64 displacement = 0;
        if (from_address_(::GetCurrentProcess(), address, &displacement, &symbol.info)) {
            frame.function = readable(std::string(symbol.info.Name, symbol.info.NameLen));
        }
        if (line_ == nullptr) return;
        IMAGEHLP_LINE64 line{};
        line.SizeOfStruct = sizeof line;
        DWORD column = 0;
        if (line_(::GetCurrentProcess(), address, &column, &line) && line.FileName != nullptr) {
            frame.file = line.FileName;
            frame.line = static_cast<int>(line.LineNumber);
        }
    }

  private:
    using Initialize = BOOL(WINAPI*)(HANDLE, PCSTR, BOOL);
    using SetOptions = DWORD(WINAPI*)(DWORD);
    using FromAddress = BOOL(WINAPI*)(HANDLE, DWORD64, PDWORD64, PSYMBOL_INFO);
    using LineFromAddress = BOOL(WINAPI*)(HANDLE, DWORD64, PDWORD, PIMAGEHLP_LINE64);

    static constexpr ULONG max_name = 1024;

    template <class Function>
    Function find(const char* name) const {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module_, name)));
    }

    // DWARF in a MinGW program can give the linkage name rather than the
    // readable one.
    static std::string readable(std::string name) {
        if (!name.starts_with("_Z")) return name;
        int status = 0;
        const std::unique_ptr<char, FreeDeleter> demangled(
            abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status));
        return status == 0 ? std::string(demangled.get()) : name;
    }

    HMODULE module_ = nullptr;
    Initialize initialize_ = nullptr;
    SetOptions set_options_ = nullptr;
    FromAddress from_address_ = nullptr;
    LineFromAddress line_ = nullptr;
    bool ready_ = false;
    std::mutex lock_;
};

}  // namespace

std::vector<StackFrame> current_stack(std::size_t depth) {
    std::vector<void*> addresses(depth);
    // This function's own frame is left out.
    const USHORT count =
        ::RtlCaptureStackBackTrace(1, static_cast<DWORD>(depth), addresses.data(), nullptr);
    static DebugHelp help;
    std::vector<StackFrame> frames;
    frames.reserve(count);
    for (USHORT i = 0; i < count; ++i) {
        StackFrame frame;
        frame.address = addresses[i];
        help.name(frame);
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace verdict::platform
