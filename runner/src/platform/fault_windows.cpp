#include "platform/fault.hpp"

#include <windows.h>

#include <array>
#include <atomic>
#include <csignal>

namespace verdict::platform {
namespace {

struct HandledException {
    DWORD code;
    std::string_view name;
};

// The exceptions that end a process unless a handler deals with them. A
// breakpoint is left to a debugger, and a C++ exception to its catch.
constexpr std::array<HandledException, 17> fault_exceptions{{
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION (0xC0000005)"},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR (0xC0000006)"},
    {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW (0xC00000FD)"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION (0xC000001D)"},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION (0xC0000096)"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO (0xC0000094)"},
    {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW (0xC0000095)"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT (0x80000002)"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED (0xC000008C)"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO (0xC000008E)"},
    {EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION (0xC0000090)"},
    {EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW (0xC0000091)"},
    {EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW (0xC0000093)"},
    {EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK (0xC0000092)"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION (0xC0000025)"},
    {EXCEPTION_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION (0xC0000026)"},
    {0xC0000374, "STATUS_HEAP_CORRUPTION (0xC0000374)"},
}};

// abort raises SIGABRT in the C runtime; no exception comes of it.
constexpr Fatal abort_fault{SIGABRT, "SIGABRT (abort)", nullptr};

// Handlers may keep these: they last as long as the process. Ctrl+C and
// Ctrl+Break ask as SIGINT would; closing the console, logging off and
// shutting down as SIGTERM.
constexpr std::array<Fatal, 2> stops{{
    {SIGINT, "SIGINT (interrupt)", nullptr},
    {SIGTERM, "SIGTERM (termination)", nullptr},
}};

std::atomic<FatalHandler> fault_handler{nullptr};
std::atomic<FatalHandler> stop_handler{nullptr};

using AbortHandler = void (*)(int);
std::atomic<AbortHandler> replaced_abort{SIG_DFL};

// Set while this thread's fault is handled: a fault in the handler itself
// (a stack overflow's report can run out of stack again) ends the process at
// once, where the report's handler would wait on itself for good. A system
// slot, which takes no memory to read on a thread's first fault, as the
// compiler's thread_local would.
DWORD handling_slot = TLS_OUT_OF_INDEXES;

struct Overflow {
    Fatal fault;
    DWORD code;
};

void WINAPI report_on_fiber(void* context) {
    const Overflow& overflow = *static_cast<const Overflow*>(context);
    fault_handler.load()(overflow.fault);
    ::TerminateProcess(::GetCurrentProcess(), overflow.code);
}

// After an overflow the handler runs on what the guard page left, a few KiB
// where SetThreadStackGuarantee is not honoured (Wine): the report runs on
// a fiber's stack of its own, still on this thread and its thread-locals.
void report_overflow(const Fatal& fault, DWORD code) {
    Overflow overflow{fault, code};
    if (::ConvertThreadToFiber(nullptr) != nullptr || ::GetLastError() == ERROR_ALREADY_FIBER) {
        if (void* fiber = ::CreateFiber(256 * 1024, report_on_fiber, &overflow)) {
            ::SwitchToFiber(fiber);
        }
    }
    // No fiber: the report takes its chance on what is left.
    fault_handler.load()(fault);
}

// The first fault ends the process; another thread's fault meanwhile waits
// in the report's own handler for it.
LONG WINAPI on_exception(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    for (const HandledException& handled : fault_exceptions) {
        if (record.ExceptionCode != handled.code) continue;
        if (::TlsGetValue(handling_slot) != nullptr) {
            ::TerminateProcess(::GetCurrentProcess(), handled.code);
        }
        ::TlsSetValue(handling_slot, pointers);
        Fatal fault{static_cast<int>(handled.code), handled.name, nullptr};
        // The second parameter of an access violation is the address touched.
        if ((handled.code == EXCEPTION_ACCESS_VIOLATION ||
             handled.code == EXCEPTION_IN_PAGE_ERROR) &&
            record.NumberParameters >= 2) {
            fault.address = reinterpret_cast<const void*>(record.ExceptionInformation[1]);
        }
        if (handled.code == EXCEPTION_STACK_OVERFLOW) {
            report_overflow(fault, handled.code);
        } else {
            fault_handler.load()(fault);
        }
        // The status a process ended by the exception has; no debugger or
        // error dialog is asked in, which could wait for a user.
        ::TerminateProcess(::GetCurrentProcess(), handled.code);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void on_abort(int) {
    fault_handler.load()(abort_fault);
    std::signal(SIGABRT, replaced_abort.load());
    std::raise(SIGABRT);
}

BOOL WINAPI on_control(DWORD event) {
    const Fatal& stop = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? stops[0] : stops[1];
    stop_handler.load()(stop);
    // Kept for later: resume_stop ends the process once the report is whole.
    return TRUE;
}

}  // namespace

void catch_faults(FatalHandler on_fault_reached, FatalHandler on_stop_reached) {
    fault_handler.store(on_fault_reached);
    stop_handler.store(on_stop_reached);
    handling_slot = ::TlsAlloc();
    // First in line, before any handler of a frame: a frame's handler in
    // code under test could otherwise swallow a fault, or a debugger's
    // absence bring up a dialog.
    ::AddVectoredExceptionHandler(1, on_exception);
    replaced_abort.store(std::signal(SIGABRT, on_abort));
    ::SetConsoleCtrlHandler(on_control, TRUE);
}

void resume_stop(int) noexcept {
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// A vectored handler runs on the faulting thread's own stack. After an
// overflow, the guarantee is what is left for it below the guard page.
FaultStack::FaultStack() noexcept {
    ULONG guarantee = 64 * 1024;
    static_cast<void>(::SetThreadStackGuarantee(&guarantee));
}

FaultStack::~FaultStack() = default;

}  // namespace verdict::platform
