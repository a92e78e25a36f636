#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/handle.hpp"
#include "platform/this_process.hpp"

namespace verdict::platform {

// A system call that failed: its name and the system's error number.
struct SystemError {
    const char* call;
    int number;
};

// The system's words for an error number.
[[nodiscard]] std::string error_text(int number);

// An open file descriptor, closed when it goes.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    void reset() noexcept;

  private:
    int fd_ = -1;
};

// A pipe's two ends, both close-on-exec and placed above the descriptors a
// started process is given, so that handing them over never clobbers one.
struct Pipe {
    UniqueFd read;
    UniqueFd write;
};
[[nodiscard]] std::expected<Pipe, SystemError> open_pipe();

// Asks for room for `bytes` in the pipe `fd` belongs to, so a writer that
// sends in large pieces waits on its reader less often; where the system
// gives less (or has no such setting), the pipe stays as it is.
void widen_pipe(int fd, std::size_t bytes) noexcept;

// A memory file holding `bytes`, read from its start.
[[nodiscard]] std::expected<UniqueFd, SystemError> open_memory_file(const std::string& bytes);

// A process of this same executable: the run's own arguments, the process
// environment plus `settings` ("NAME=value"), and only the descriptors in
// `given` (source, number in the child) beyond standard input, output and
// error. The child takes what it was given with take_given.
struct Launch {
    std::vector<std::string> settings;
    std::vector<std::pair<int, int>> given;
    bool quiet_stdout = false;  // standard output goes to /dev/null
    // Leads a process group of its own, which dies with it, and can be
    // waited for beside pipes (pipe_wait.hpp).
    bool own_group = false;
};

// The number standard error has in `Launch::given`.
inline constexpr int given_standard_error = 2;

// A process of its own that kills the process group it was last told of
// when the runner ends in any way, SIGKILL included: a worker dies with the
// runner, but what its tests started would live on in its group.
class GroupGuard {
  public:
    GroupGuard(GroupGuard&& other) noexcept
        : tell_(std::move(other.tell_)), pid_(std::exchange(other.pid_, -1)) {}
    GroupGuard& operator=(GroupGuard&&) = delete;
    ~GroupGuard();
    GroupGuard(const GroupGuard&) = delete;
    GroupGuard& operator=(const GroupGuard&) = delete;

    // The group to kill from now on; 0 for none. Told before the group's
    // leader is reaped, so the id cannot be another's by then.
    void watch(ProcessId group) const noexcept;

  private:
    friend std::expected<GroupGuard, SystemError> start_group_guard();
    GroupGuard(UniqueFd tell, ProcessId pid) : tell_(std::move(tell)), pid_(pid) {}

    UniqueFd tell_;
    ProcessId pid_ = -1;
};
[[nodiscard]] std::expected<GroupGuard, SystemError> start_group_guard();

// How a child process ended: by its own exit, or killed by a signal (on
// Windows, by an exception or a kill).
struct ProcessEnd {
    bool killed = false;
    // The exit status, or the signal's number (the exception's code).
    int code = 0;
};

// "signal 11 (SIGSEGV, Segmentation fault)": what killed a process or
// stopped it; on Windows the exception's name and code.
[[nodiscard]] std::string signal_text(int code);
// "signal 11", for a shorter line; on Windows as signal_text.
[[nodiscard]] std::string signal_number_text(int code);
// "SIGINT": the name of a signal, or its number where the system has none.
[[nodiscard]] std::string signal_name(int code);

// A process started by spawn_self. If it still runs when this goes, it is
// killed with what it started and waited for.
class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept
        : id_(std::exchange(other.id_, -1)),
          ended_(std::exchange(other.ended_, NativeHandle{-1})),
          tree_(std::exchange(other.tree_, NativeHandle{-1})),
          own_group_(other.own_group_),
          guard_(other.guard_) {}
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess() {
        if (id_ > 0) {
            kill_tree();
            static_cast<void>(finish());
        }
        close_handles();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] ProcessId id() const { return id_; }
    // Readable once it ended, for wait_for_any: a pidfd (-1 where the
    // system has none), or on Windows the process.
    [[nodiscard]] NativeHandle end_signal() const { return ended_; }

    // Kills it, and with it what it started that is still in its group (on
    // Windows, its Job object).
    void kill_tree() const noexcept;

    // The signal that stopped it, if it is stopped; never on Windows.
    [[nodiscard]] std::optional<int> stopped_by() const noexcept;

    // Waits for it to end. When it leads a group, what it started and left
    // running goes with it: until it is reaped, its group id cannot be
    // anyone else's.
    ProcessEnd finish() noexcept;

  private:
    friend std::expected<ChildProcess, SystemError> spawn_self(const Launch&, const GroupGuard*);
    ChildProcess(ProcessId id, NativeHandle ended, NativeHandle tree, bool own_group,
                 const GroupGuard* guard) noexcept
        : id_(id), ended_(ended), tree_(tree), own_group_(own_group), guard_(guard) {}
    void close_handles() noexcept;

    ProcessId id_ = -1;
    NativeHandle ended_{-1};
    // On Windows the Job object it runs in; unused elsewhere.
    NativeHandle tree_{-1};
    bool own_group_ = false;
    const GroupGuard* guard_ = nullptr;
};

// Starts a child of this executable as `launch` says. `guard`, if given,
// is told of the child's group while it lives.
[[nodiscard]] std::expected<ChildProcess, SystemError> spawn_self(
    const Launch& launch, const GroupGuard* guard = nullptr);

// The arguments the run was started with, kept for spawn_self; set once.
void keep_arguments(std::vector<std::string> args);

// Ties the calling process to its parent `parent`: it is killed when the
// parent ends, and ends at once if the parent is already gone. Linux only
// (PR_SET_PDEATHSIG); elsewhere the parent's kill of the tree does it.
void die_with_parent(ProcessId parent) noexcept;

// Requests one process of the run makes of another it started, over a pipe
// rather than a signal: a signal waits, under some sanitizers, until the
// thread it lands on calls the library, which a hung test never does.
// `answer` runs once for each batch of requests on a thread of its own, so
// it may take locks; the thread ends with the pipe's other end.
void answer_requests(UniqueFd requests, void (*answer)());
// Never waits: with the pipe full, a request is waiting already.
void send_request(int requests) noexcept;

// Readies the writing end of a request pipe for send_request.
void prepare_requests(int requests) noexcept;

// In a child of spawn_self, the descriptor it was given as `number`.
[[nodiscard]] UniqueFd take_given(int number);

// Keeps `fd` from the processes the calling one starts.
void keep_from_children(int fd) noexcept;

// Everything `fd` gives until its end.
[[nodiscard]] std::string read_to_end(int fd);

// The status of `pid` once it ends, as waitpid gives it.
[[nodiscard]] int wait_for(ProcessId pid) noexcept;

}  // namespace verdict::platform
