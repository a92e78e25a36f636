#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <utility>
#include <vector>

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
// error.
struct Launch {
    std::vector<std::string> settings;
    std::vector<std::pair<int, int>> given;
    bool quiet_stdout = false;  // standard output goes to /dev/null
    bool own_group = false;     // leads a process group of its own
};
[[nodiscard]] std::expected<ProcessId, SystemError> spawn_self(const Launch& launch);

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

// Everything `fd` gives until its end.
[[nodiscard]] std::string read_to_end(int fd);

// The status of `pid` once it ends, as waitpid gives it.
[[nodiscard]] int wait_for(ProcessId pid) noexcept;

}  // namespace verdict::platform
