#include "platform/process.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win32.hpp"

namespace verdict::platform {

namespace {

std::vector<std::string>& kept_arguments() {
    static std::vector<std::string> args;
    return args;
}

// A C runtime descriptor over `handle`, which it then owns.
[[nodiscard]] std::expected<UniqueFd, SystemError> descriptor_of(HANDLE handle, int flags) {
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags);
    if (fd < 0) {
        ::CloseHandle(handle);
        return std::unexpected(SystemError{"_open_osfhandle", errno});
    }
    return UniqueFd(fd);
}

}  // namespace

void UniqueFd::reset() noexcept {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
}

std::string error_text(int number) {
    return std::strerror(number);
}

std::expected<Pipe, SystemError> open_pipe() {
    // Not inherited: a child is given only the handles it is meant to have.
    std::array<int, 2> ends{};
    if (::_pipe(ends.data(), 65536, _O_BINARY | _O_NOINHERIT) != 0) {
        return std::unexpected(SystemError{"_pipe", errno});
    }
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// A pipe's size is fixed when _pipe makes it.
void widen_pipe(int, std::size_t) noexcept {}

std::expected<UniqueFd, SystemError> open_memory_file(const std::string& bytes) {
    std::array<wchar_t, MAX_PATH + 1> folder{};
    std::array<wchar_t, MAX_PATH + 1> path{};
    if (::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
        ::GetTempFileNameW(folder.data(), L"vrd", 0, path.data()) == 0) {
        return std::unexpected(SystemError{"GetTempFileNameW", EIO});
    }
    // Gone with its last handle, and kept in memory while the cache allows.
    const HANDLE file =
        ::CreateFileW(path.data(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::unexpected(SystemError{"CreateFileW", EIO});
    DWORD written = 0;
    const LARGE_INTEGER start{};
    if ((!bytes.empty() && (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                        &written, nullptr) == 0 ||
                            written != bytes.size())) ||
        ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) == 0) {
        ::CloseHandle(file);
        return std::unexpected(SystemError{"WriteFile", EIO});
    }
    return descriptor_of(file, _O_RDONLY | _O_BINARY);
}

namespace {

// Where a child finds the handles it was given beyond the standard three:
// "NUMBER:HANDLE" pairs, as the handle list passed them on.
constexpr const wchar_t* given_setting = L"VERDICT_GIVEN_HANDLES";

// The code a killed child ends with, as TerminateJobObject gives it.
constexpr UINT killed_code = 1;

// A handle closed when it goes.
class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) noexcept : handle_(handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&&) = delete;
    ~OwnedHandle() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    [[nodiscard]] HANDLE get() const { return handle_; }
    [[nodiscard]] HANDLE release() noexcept { return std::exchange(handle_, nullptr); }

  private:
    HANDLE handle_ = nullptr;
};

[[nodiscard]] SystemError last_error(const char* call) {
    return {call, win32::errno_of(::GetLastError())};
}

// `handle` again, this time inherited by a child that lists it.
[[nodiscard]] OwnedHandle inheritable(HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS) == 0)
        return OwnedHandle();
    return OwnedHandle(copy);
}

[[nodiscard]] std::wstring module_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size < path.size()) {
            path.resize(size);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// One argument as the C runtime's parser reads it back: quoted when it has
// a space, a tab or a quote, with the backslashes before a quote doubled.
void append_quoted(std::wstring& line, std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

[[nodiscard]] std::wstring command_line(const std::vector<std::string>& args) {
    std::wstring line;
    for (const std::string& arg : args) {
        if (!line.empty()) line += L' ';
        append_quoted(line, win32::wide(arg));
    }
    return line;
}

[[nodiscard]] std::wstring name_of(std::wstring_view entry) {
    // A leading '=' belongs to the name (the per-drive folders).
    std::wstring name(entry.substr(0, entry.find(L'=', 1)));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return name;
}

// The process's environment with `settings` added or replacing their names,
// sorted by name as CreateProcessW asks, each entry ended by a null and the
// block by another.
[[nodiscard]] std::wstring environment_block(const std::vector<std::wstring>& settings) {
    std::map<std::wstring, std::wstring> entries;
    const std::unique_ptr<wchar_t, decltype(&::FreeEnvironmentStringsW)> current(
        ::GetEnvironmentStringsW(), &::FreeEnvironmentStringsW);
    for (const wchar_t* entry = current.get(); entry != nullptr && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        entries.emplace(name_of(entry), entry);
    }
    for (const std::wstring& setting : settings)
        entries.insert_or_assign(name_of(setting), setting);
    std::wstring block;
    for (const auto& [name, entry] : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// The attribute list that hands a child exactly `handles`.
class HandleList {
  public:
    explicit HandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (::InitializeProcThreadAttributeList(list_, 1, 0, &size) == 0) {
            list_ = nullptr;
            return;
        }
        if (::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                        handles_.data(), handles_.size() * sizeof(HANDLE), nullptr,
                                        nullptr) == 0) {
            ::DeleteProcThreadAttributeList(list_);
            list_ = nullptr;
        }
    }
    ~HandleList() {
        if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
    }
    HandleList(const HandleList&) = delete;
    HandleList& operator=(const HandleList&) = delete;
    [[nodiscard]] LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

  private:
    std::vector<HANDLE> handles_;
    std::vector<std::byte> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A Job object that kills every process in it when its last handle closes,
// so that nothing a child started outlives the runner.
[[nodiscard]] std::expected<OwnedHandle, SystemError> killing_job() {
    OwnedHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (job.get() == nullptr) return std::unexpected(last_error("CreateJobObjectW"));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                  sizeof limits) == 0)
        return std::unexpected(last_error("SetInformationJobObject"));
    return job;
}

[[nodiscard]] HANDLE win(NativeHandle handle) {
    return win32::handle(handle);
}

}  // namespace

// The child's handles travel by value: the handle list passes exactly these
// to it, and a setting tells it which number each one stands for.
std::expected<ChildProcess, SystemError> spawn_self(const Launch& launch, const GroupGuard* guard) {
    std::vector<std::string> args = kept_arguments();
    if (args.empty()) args.emplace_back("verdict");

    std::vector<OwnedHandle> kept;
    std::array<HANDLE, 3> standard{::GetStdHandle(STD_INPUT_HANDLE),
                                   ::GetStdHandle(STD_OUTPUT_HANDLE),
                                   ::GetStdHandle(STD_ERROR_HANDLE)};
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const OwnedHandle quiet(launch.quiet_stdout ? ::CreateFileW(L"NUL", GENERIC_WRITE,
                                                                FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                                &inherit, OPEN_EXISTING, 0, nullptr)
                                                : nullptr);
    if (launch.quiet_stdout) standard[1] = quiet.get();
    std::wstring given;
    for (const auto& [source, number] : launch.given) {
        const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(source));
        if (number >= 0 && number < 3) {
            standard[static_cast<std::size_t>(number)] = handle;
            continue;
        }
        OwnedHandle& copy = kept.emplace_back(inheritable(handle));
        if (copy.get() == nullptr) return std::unexpected(last_error("DuplicateHandle"));
        given += std::to_wstring(number) + L':' +
                 std::to_wstring(reinterpret_cast<std::uintptr_t>(copy.get())) + L',';
    }
    std::vector<HANDLE> listed;
    for (HANDLE& handle : standard) {
        if (handle == quiet.get() && handle != nullptr) {
            listed.push_back(handle);
            continue;
        }
        OwnedHandle& copy = kept.emplace_back(inheritable(handle));
        handle = copy.get();
        if (handle != nullptr) listed.push_back(handle);
    }
    for (const OwnedHandle& copy : kept) {
        if (copy.get() != nullptr &&
            std::find(listed.begin(), listed.end(), copy.get()) == listed.end())
            listed.push_back(copy.get());
    }

    std::vector<std::wstring> settings;
    for (const std::string& setting : launch.settings) settings.push_back(win32::wide(setting));
    settings.push_back(std::wstring(given_setting) + L'=' + given);
    std::wstring environment = environment_block(settings);
    std::wstring line = command_line(args);
    const std::wstring path = module_path();

    auto job = killing_job();
    if (!job) return std::unexpected(job.error());
    const HandleList handles(std::move(listed));
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = standard[0];
    startup.StartupInfo.hStdOutput = standard[1];
    startup.StartupInfo.hStdError = standard[2];
    startup.lpAttributeList = handles.get();
    DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
    if (handles.get() != nullptr) flags |= EXTENDED_STARTUPINFO_PRESENT;
    PROCESS_INFORMATION started{};
    if (::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                         environment.data(), nullptr, &startup.StartupInfo, &started) == 0)
        return std::unexpected(last_error("CreateProcessW"));
    OwnedHandle process(started.hProcess);
    const OwnedHandle thread(started.hThread);
    // In its job before it runs, so that nothing it starts escapes the job.
    if (::AssignProcessToJobObject(job->get(), process.get()) == 0) {
        const SystemError error = last_error("AssignProcessToJobObject");
        ::TerminateProcess(process.get(), killed_code);
        return std::unexpected(error);
    }
    ::ResumeThread(thread.get());
    return ChildProcess(started.dwProcessId, win32::native(process.release()),
                        win32::native(job->release()), launch.own_group, guard);
}

// Closing the job kills whatever is still in it.
void ChildProcess::close_handles() noexcept {
    for (NativeHandle* handle : {&ended_, &tree_}) {
        if (*handle != NativeHandle{-1}) ::CloseHandle(win(*handle));
        *handle = NativeHandle{-1};
    }
}

void ChildProcess::kill_tree() const noexcept {
    if (tree_ != NativeHandle{-1}) ::TerminateJobObject(win(tree_), killed_code);
}

std::optional<int> ChildProcess::stopped_by() const noexcept {
    return std::nullopt;
}

ProcessEnd ChildProcess::finish() noexcept {
    if (id_ <= 0) return {};
    ::WaitForSingleObject(win(ended_), INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(win(ended_), &code);
    if (own_group_) kill_tree();
    id_ = -1;
    // NTSTATUS codes of the error severity are exceptions, not exit statuses.
    return {(code & 0xC0000000U) == 0xC0000000U, static_cast<int>(code)};
}

void prepare_requests(int) noexcept {}

UniqueFd take_given(int number) {
    static const std::map<int, std::uintptr_t> given = [] {
        std::map<int, std::uintptr_t> handles;
        const char* setting = std::getenv("VERDICT_GIVEN_HANDLES");
        for (const char* at = setting; at != nullptr && *at != '\0';) {
            char* end = nullptr;
            const long key = std::strtol(at, &end, 10);
            if (*end != ':') break;
            const unsigned long long value = std::strtoull(end + 1, &end, 10);
            handles.emplace(static_cast<int>(key), static_cast<std::uintptr_t>(value));
            at = *end == ',' ? end + 1 : end;
        }
        unset_environment("VERDICT_GIVEN_HANDLES");
        return handles;
    }();
    if (number < 3) return UniqueFd(number);
    const auto found = given.find(number);
    if (found == given.end()) return UniqueFd();
    return UniqueFd(::_open_osfhandle(static_cast<std::intptr_t>(found->second), _O_BINARY));
}

void keep_from_children(int fd) noexcept {
    ::SetHandleInformation(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), HANDLE_FLAG_INHERIT, 0);
}

// The exceptions a test can end its process with, by the names the
// system's headers give them.
std::string signal_text(int code) {
    struct Named {
        DWORD code;
        const char* name;
    };
    static constexpr std::array<Named, 22> names{{
        {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION"},
        {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {EXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT"},
        {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {EXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND"},
        {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {EXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT"},
        {EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION"},
        {EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW"},
        {EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK"},
        {EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW"},
        {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR"},
        {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW"},
        {EXCEPTION_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION"},
        {EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
        {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION"},
        {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW"},
        {STATUS_CONTROL_C_EXIT, "STATUS_CONTROL_C_EXIT"},
        {0xC0000374, "STATUS_HEAP_CORRUPTION"},
        {0xC0000409, "STATUS_STACK_BUFFER_OVERRUN"},
    }};
    std::array<char, 16> hex{};
    std::snprintf(hex.data(), hex.size(), "0x%08lX",
                  static_cast<unsigned long>(static_cast<DWORD>(code)));
    for (const Named& named : names) {
        if (named.code == static_cast<DWORD>(code))
            return std::string(named.name) + " (" + hex.data() + ")";
    }
    return "exception " + std::string(hex.data());
}

std::string signal_number_text(int code) {
    return signal_text(code);
}

// The C runtime's signals, which stop requests arrive as.
std::string signal_name(int code) {
    switch (code) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGBREAK:
            return "SIGBREAK";
        case SIGABRT:
            return "SIGABRT";
        default:
            return std::to_string(code);
    }
}

std::expected<GroupGuard, SystemError> start_group_guard() {
    return GroupGuard(UniqueFd(), -1);
}

// Each child's Job object kills what it started: the guard has nothing to do.
GroupGuard::~GroupGuard() = default;

void GroupGuard::watch(ProcessId) const noexcept {}

void keep_arguments(std::vector<std::string> args) {
    kept_arguments() = std::move(args);
}

// The parent's Job object ends its children with it.
void die_with_parent(ProcessId) noexcept {}

void answer_requests(UniqueFd requests, void (*answer)()) {
    std::thread([fd = std::move(requests), answer] {
        std::array<char, 64> batch{};
        while (::_read(fd.get(), batch.data(), static_cast<unsigned>(batch.size())) > 0) answer();
    }).detach();
}

void send_request(int requests) noexcept {
    const char byte = 1;
    static_cast<void>(::_write(requests, &byte, 1));
}

std::string read_to_end(int fd) {
    std::string bytes;
    std::array<char, 65536> buffer{};
    for (;;) {
        const int got = ::_read(fd, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got <= 0) return bytes;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

int wait_for(ProcessId pid) noexcept {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                         static_cast<DWORD>(pid));
    if (process == nullptr) return -1;
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return static_cast<int>(code);
}

}  // namespace verdict::platform
