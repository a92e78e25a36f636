#include "platform/thread.hpp"

#include <windows.h>

#include <array>
#include <atomic>

namespace verdict::platform {

namespace {

// Static initialisation runs on the process's first thread.
const DWORD main_thread = ::GetCurrentThreadId();

// The runtime's own numbers, for a thread the system gives 0.
std::atomic<std::uint64_t> next_own_id{1};

using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// SetThreadDescription came with Windows 10 1607; older systems go without.
[[nodiscard]] SetDescription set_description() noexcept {
    static const auto found = [] {
        const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
        return kernel == nullptr ? nullptr
                                 : reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
                                       ::GetProcAddress(kernel, "SetThreadDescription")));
    }();
    return found;
}

}  // namespace

std::uint64_t current_thread_id() noexcept {
    const DWORD id = ::GetCurrentThreadId();
    if (id != 0) return id;
    thread_local const std::uint64_t own = next_own_id.fetch_add(1, std::memory_order_relaxed);
    return own;
}

bool on_main_thread() noexcept {
    return ::GetCurrentThreadId() == main_thread;
}

// The system keeps longer names; this bounds the runner's buffer.
std::size_t thread_name_limit() noexcept {
    return 63;
}

void name_current_thread(const char* name) noexcept {
    const SetDescription set = set_description();
    if (set == nullptr) return;
    std::array<WCHAR, 64> wide{};
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, name, -1, wide.data(), static_cast<int>(wide.size()));
    if (length > 0) set(::GetCurrentThread(), wide.data());
}

void end_current_thread() noexcept {
    ::ExitThread(0);
}

}  // namespace verdict::platform
