/*
 * Runs a child process through the Win32 API and gathers its output, exit code and peak memory.
 * The child gets its standard streams as inheritable handles, and its arguments and environment
 * each as one UTF-16 string. After the start the parent closes its own write ends, since the pipes
 * would otherwise never end, and reads both pipes at once, one of them on a second thread. It
 * waits for the process after both are drained, because a child blocked on a full pipe could not
 * exit.
 */
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <cwctype>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "process.hpp"

namespace test_support {
namespace {

// Sole owner of a handle, where null means none. CreateFileW reports failure as
// INVALID_HANDLE_VALUE, which the constructor turns into null so that one check covers both.
class Handle {
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
        return *this;
    }
    ~Handle() { reset(); }
    void reset() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
        handle_ = nullptr;
    }
    [[nodiscard]] HANDLE get() const { return handle_; }

  private:
    HANDLE handle_ = nullptr;
};

// Converts UTF-8 to UTF-16 in two calls: the first measures, the second fills. The length is
// passed explicitly, so no terminator is counted, and empty text gives an empty string.
std::wstring wide(std::string_view text) {
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                          size);
    return result;
}

// One argument as the C runtime's parser reads it back: quotes around it,
// and backslashes doubled only before a quote.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n+1: one backslash and a quote are written as
        // three backslashes and a quote. Before other characters they stay as they are.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text.push_back(c);
    }
    // Backslashes at the end stand before the closing quote, so they are doubled to keep it from
    // being read as a literal one.
    text.append(backslashes * 2, L'\\');
    text.push_back(L'"');
    return text;
}

// Setting names compare without case on Windows.
struct NoCase {
    // As the map's order this makes "Path" and "PATH" one key, so an override replaces the setting
    // instead of adding a second one.
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](wchar_t x, wchar_t y) {
                                                return std::towupper(static_cast<wint_t>(x)) <
                                                       std::towupper(static_cast<wint_t>(y));
                                            });
    }
};

// The process environment with the options' changes, as CreateProcessW takes it.
std::wstring environment_block(const ProcessOptions& options) {
    std::map<std::wstring, std::wstring, NoCase> merged;
    const std::unique_ptr<wchar_t, decltype(&::FreeEnvironmentStringsW)> strings(
        ::GetEnvironmentStringsW(), &::FreeEnvironmentStringsW);
    // The block is a run of null-terminated entries, and an empty entry ends it.
    for (const wchar_t* entry = strings.get(); *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        // "=C:=C:\..." entries, the folders of each drive, start with "=".
        const auto equals = text.find(L'=', 1);
        if (equals != std::wstring_view::npos) {
            merged[std::wstring(text.substr(0, equals))] = std::wstring(text.substr(equals + 1));
        }
    }
    for (const auto& [name, value] : options.env) {
        if (value) {
            // A key already present keeps its spelling: setting "path" over "Path" changes the
            // value alone.
            merged[wide(name)] = wide(*value);
        } else {
            merged.erase(wide(name));
        }
    }
    std::wstring block;
    // The null is added as a character; a string literal holding just a null would append nothing.
    for (const auto& [name, value] : merged) block += name + L"=" + value + L'\0';
    block += L'\0';
    return block;
}

std::pair<Handle, Handle> make_pipe() {
    // Both ends start out inheritable, then the read end is taken back. A child holding a copy of
    // the read end would keep its own pipe from breaking when the parent closes it.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (::CreatePipe(&read, &write, &inherited, 0) == 0)
        throw std::runtime_error("CreatePipe failed");
    // Only the child's end is inherited.
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    return {Handle(read), Handle(write)};
}

Handle open_inherited(const std::string& path, DWORD access) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // OPEN_EXISTING means the file or device must already be there; it is not created.
    Handle file(::CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == nullptr) throw std::runtime_error("cannot open " + path);
    return file;
}

// Reads `from` to its end into `into`; with `limit`, stops and closes it
// once `into` holds that much.
void drain(Handle& from, std::string& into, std::optional<std::size_t> limit) {
    std::array<char, 65536> buffer{};
    // A handle that is already null, as after close_stdout_early, reads nothing, and closing it at
    // the limit ends the loop.
    while (from.get() != nullptr) {
        DWORD wanted = static_cast<DWORD>(buffer.size());
        if (limit) wanted = static_cast<DWORD>(std::min<std::size_t>(wanted, *limit - into.size()));
        DWORD got = 0;
        // Once all write ends are closed, ReadFile fails with a broken pipe. That is the usual end
        // here, so failure is not reported.
        if (::ReadFile(from.get(), buffer.data(), wanted, &got, nullptr) == 0 || got == 0) return;
        into.append(buffer.data(), got);
        if (limit && into.size() >= *limit) from.reset();
    }
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    if (options.terminal) throw std::runtime_error("Windows has no pseudo-terminal to run under");
    ProcessResult result;

    auto [err_read, err_write] = make_pipe();
    auto [out_read, out_write] = make_pipe();
    if (options.stdout_path) {
        out_write = open_inherited(*options.stdout_path, GENERIC_WRITE);
        out_read.reset();
    }
    if (options.close_stdout_early) out_read.reset();
    // Standard input is the null device, so a child that reads it meets end of file at once.
    const Handle input = open_inherited("NUL", GENERIC_READ);

    // Windows passes one string, not a list: the arguments "p" and "a b" become p "a b".
    std::wstring command_line;
    for (const auto& argument : argv) {
        if (!command_line.empty()) command_line += L' ';
        command_line += quoted(wide(argument));
    }
    std::wstring environment = environment_block(options);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag the three handles below are ignored.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = out_write.get();
    startup.hStdError = err_write.get();
    PROCESS_INFORMATION started{};
    // A program named without its extension, as on POSIX, is found as a
    // Windows shell finds it. Wine also starts the host's own programs.
    std::wstring program = wide(argv.at(0));
    // ".exe" is added when nothing exists under the name as given; the command line keeps the
    // original name.
    if (::GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) program += L".exe";
    // CreateProcessW may write into the command line, so it gets a mutable buffer. TRUE lets the
    // inheritable handles through, and the flag marks the environment as UTF-16.
    if (::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                         CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                         &started) == 0) {
        throw std::runtime_error("CreateProcessW failed for " + argv.at(0));
    }
    const Handle process(started.hProcess);
    const Handle thread(started.hThread);
    out_write.reset();
    err_write.reset();

    // One reader per pipe, so that neither fills while the other is read.
    std::thread err_reader([&err = err_read, &result] { drain(err, result.err, std::nullopt); });
    drain(out_read, result.out, options.out_limit);
    err_reader.join();

    ::WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    // A crash shows up here as its exception code, with `signal` left at 0: an access violation,
    // 0xC0000005, becomes -1073741819.
    result.status = static_cast<int>(code);
    PROCESS_MEMORY_COUNTERS memory{};
    if (::GetProcessMemoryInfo(process.get(), &memory, sizeof memory) != 0) {
        result.peak_rss_kib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    }
    return result;
}

bool process_running(long id) {
    // SYNCHRONIZE is the right that waiting needs. A process that cannot be opened counts as not
    // running.
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return false;
    // A process handle is signalled once the process ends, so a wait of zero length that times out
    // means it still runs.
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

bool runs_windows_programs() {
    return true;
}

}  // namespace test_support
