/*
 * Starts copies of the running executable, hands them descriptors, and sees that they do not
 * outlive the run. Pipes and memory files are first moved to high numbers, so that spawn_self can
 * duplicate them onto the low numbers a child expects and close the rest. A forked guard process
 * reads group ids from a pipe and kills the last one when that pipe ends. keep_arguments has to
 * run before spawn_self for children to get the run's own arguments.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/write.hpp"

extern char** environ;

namespace verdict::platform {
namespace {

// Descriptors handed to a child are numbered below this; our own ends live above.
constexpr int first_private_fd = 10;

// Takes over `fd`: it is closed whether or not the duplicate is made. F_DUPFD_CLOEXEC picks the
// lowest free number from 10 up, so 4 may become 10.
std::expected<UniqueFd, SystemError> lifted(int fd) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, first_private_fd);
    // Saved now, since close may change errno.
    const int error = errno;
    ::close(fd);
    if (high < 0) return std::unexpected(SystemError{"fcntl", error});
    return UniqueFd(high);
}

// Built at first use, so it does not depend on the order in which static objects are set up.
std::vector<std::string>& kept_arguments() {
    static std::vector<std::string> args;
    return args;
}

// Frees the action list on each way out of spawn_self. It is not copyable, since two owners would
// destroy the same list.
class SpawnActions {
  public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

// The child starts with the signal mask of the caller, less SIGPIPE, which
// the runner keeps blocked for its own writes only.
class SpawnAttributes {
  public:
    explicit SpawnAttributes(bool own_group) {
        ::posix_spawnattr_init(&attributes_);
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        ::sigdelset(&mask, SIGPIPE);
        ::posix_spawnattr_setsigmask(&attributes_, &mask);
        short flags = POSIX_SPAWN_SETSIGMASK;
        // Group 0 stands for the child's own pid, so the pid spawn_self gives the guard is also
        // the group's id.
        if (own_group) {
            ::posix_spawnattr_setpgroup(&attributes_, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        ::posix_spawnattr_setflags(&attributes_, flags);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

  private:
    posix_spawnattr_t attributes_{};
};

// The array points into `strings`, which must outlive it and stay unchanged. The closing null is
// how exec finds the end: two strings give three entries.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The guard's life, in the child of a fork: only calls a signal handler may
// make, since the runner may have had other threads.
[[noreturn]] void guard_group(int told) noexcept {
    // In a group of its own, and deaf to what ends a run, so that it outlives
    // the runner by the moment it needs.
    ::setpgid(0, 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
        ::sigaction(signal, &ignore, nullptr);
    }
    // Holding the runner's pipes or output would keep their readers waiting.
    ::close_range(0, static_cast<unsigned>(told) - 1, 0);
    ::close_range(static_cast<unsigned>(told) + 1, ~0U, 0);
    pid_t group = 0;
    char bytes[sizeof group];
    // A read may return part of an id, so bytes gather until one is whole. With a 4-byte pid_t,
    // reads of 3 and 1 bytes make one id.
    std::size_t have = 0;
    for (;;) {
        const ssize_t got = ::read(told, bytes + have, sizeof bytes - have);
        if (got < 0 && errno == EINTR) continue;
        // The read ends once no process holds the writing end, however the runner went.
        if (got <= 0) break;
        have += static_cast<std::size_t>(got);
        if (have == sizeof bytes) {
            std::memcpy(&group, bytes, sizeof group);
            have = 0;
        }
    }
    // Zero means nothing to kill, and kill(0) would hit the guard's own group.
    if (group > 0) ::kill(-group, SIGKILL);
    ::_exit(0);
}

}  // namespace

std::expected<GroupGuard, SystemError> start_group_guard() {
    auto pipe = open_pipe();
    if (!pipe) return std::unexpected(pipe.error());
    const pid_t pid = ::fork();
    if (pid < 0) return std::unexpected(SystemError{"fork", errno});
    // The child never returns from here. It also inherited the writing end, which guard_group must
    // close, or its read would never end.
    if (pid == 0) guard_group(pipe->read.get());
    return GroupGuard(std::move(pipe->write), pid);
}

// The pipe is closed before the wait: the guard leaves only at the pipe's end, so the other order
// would hang. A moved-from guard has pid -1 and does nothing.
GroupGuard::~GroupGuard() {
    if (pid_ <= 0) return;
    tell_.reset();
    static_cast<void>(wait_for(pid_));
}

// Sent as the raw bytes of a pid_t, the unit in which guard_group reads them back.
void GroupGuard::watch(ProcessId group) const noexcept {
    const auto id = static_cast<pid_t>(group);
    static_cast<void>(write_all(handle_of_descriptor(tell_.get()),
                                std::string_view(reinterpret_cast<const char*>(&id), sizeof id)));
}

void UniqueFd::reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second reset, or the destructor after one, do nothing.
    fd_ = -1;
}

std::string error_text(int number) {
    return std::strerror(number);
}

std::expected<Pipe, SystemError> open_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(SystemError{"pipe", errno});
    auto read = lifted(ends[0]);
    // The first end is already closed by `lifted`, but the second is still a bare number that
    // nobody else would close.
    if (!read) {
        ::close(ends[1]);
        return std::unexpected(read.error());
    }
    auto write = lifted(ends[1]);
    if (!write) return std::unexpected(write.error());
    return Pipe{std::move(*read), std::move(*write)};
}

void widen_pipe(int fd, std::size_t bytes) noexcept {
    static_cast<void>(::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes)));
}

std::expected<UniqueFd, SystemError> open_memory_file(const std::string& bytes) {
    const int fd = ::memfd_create("verdict-assignment", MFD_CLOEXEC);
    if (fd < 0) return std::unexpected(SystemError{"memfd_create", errno});
    auto file = lifted(fd);
    if (!file) return file;
    // Writing leaves the offset at the end, and a duplicate in a child shares that offset, so it
    // is set back to the start.
    if (write_all(handle_of_descriptor(file->get()), bytes) != 0 ||
        ::lseek(file->get(), 0, SEEK_SET) != 0) {
        return std::unexpected(SystemError{"writing the assignment", errno});
    }
    return file;
}

// Builds arguments, environment and descriptor actions in full before the spawn, since the child
// gets them only through these pointers.
std::expected<ChildProcess, SystemError> spawn_self(const Launch& launch, const GroupGuard* guard) {
    // A copy, because posix_spawn takes pointers to writable characters.
    std::vector<std::string> args = kept_arguments();
    if (args.empty()) args.emplace_back("verdict");
    std::vector<std::string> env;
    // A test may have emptied the environment (clearenv leaves it null).
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        env.emplace_back(*entry);
    }
    env.insert(env.end(), launch.settings.begin(), launch.settings.end());

    SpawnActions actions;
    // Tracks the last number the child keeps. With nothing given, closing starts at 3; with a
    // target of 5, it starts at 6.
    int highest = STDERR_FILENO;
    // dup2 leaves close-on-exec off on the target, so the copy survives the exec while the private
    // source does not.
    for (const auto& [source, target] : launch.given) {
        ::posix_spawn_file_actions_adddup2(actions.get(), source, target);
        highest = std::max(highest, target);
    }
    if (launch.quiet_stdout) {
        ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // Whatever the program left open without close-on-exec stays behind.
    ::posix_spawn_file_actions_addclosefrom_np(actions.get(), highest + 1);

    // Both lists are complete by now; adding a string later could move the text these pointers
    // refer to.
    std::vector<char*> argv = pointers_to(args);
    std::vector<char*> envp = pointers_to(env);
    SpawnAttributes attributes(launch.own_group);
    pid_t pid = 0;
    // The error comes back as the result, not in errno.
    const int error = ::posix_spawn(&pid, "/proc/self/exe", actions.get(), attributes.get(),
                                    argv.data(), envp.data());
    if (error != 0) return std::unexpected(SystemError{"posix_spawn", error});
    // Linux only: a descriptor that turns readable when the child ends.
    NativeHandle ended{-1};
    // If the call fails, `ended` stays -1 and the child still runs.
    if (launch.own_group) ended = NativeHandle{::syscall(SYS_pidfd_open, pid, 0)};
    if (guard != nullptr) guard->watch(pid);
    return ChildProcess(pid, ended, NativeHandle{-1}, launch.own_group, guard);
}

void keep_arguments(std::vector<std::string> args) {
    static std::once_flag once;
    // Later calls change nothing, so children get the arguments kept first.
    std::call_once(once, [&] { kept_arguments() = std::move(args); });
}

void die_with_parent(ProcessId parent) noexcept {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Checked after the prctl call: a parent that died before it sends no signal, but by then the
    // child has another parent.
    if (::getppid() != parent) ::_exit(1);
}

// The thread owns the descriptor and closes it on return. Up to 64 waiting bytes make one batch,
// so three quick requests may give a single call of `answer`.
void answer_requests(UniqueFd requests, void (*answer)()) {
    std::thread([fd = std::move(requests), answer] {
        char batch[64];
        for (;;) {
            const ssize_t got = ::read(fd.get(), batch, sizeof batch);
            if (got > 0) {
                answer();
            } else if (got == 0 || errno != EINTR) {
                return;
            }
        }
    }).detach();
}

// Without O_NONBLOCK, send_request would block on a full pipe.
void prepare_requests(int requests) noexcept {
    ::fcntl(requests, F_SETFL, O_NONBLOCK);
}

void send_request(int requests) noexcept {
    const char byte = 1;
    // Only an interrupted write is repeated; a full pipe gives EAGAIN and ends the loop.
    while (::write(requests, &byte, 1) < 0 && errno == EINTR) {
    }
}

// The numbers are the child's own.
UniqueFd take_given(int number) {
    // The result owns the descriptor, so take each number once, or it is closed twice.
    return UniqueFd(number);
}

void keep_from_children(int fd) noexcept {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// A read error other than an interruption also ends it, and what came before is returned.
std::string read_to_end(int fd) {
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return bytes;
        }
    }
}

int wait_for(ProcessId pid) noexcept {
    int status = 0;
    while (::waitpid(static_cast<pid_t>(pid), &status, 0) < 0) {
        // Also 0 when there is no such child to wait for, which reads like a normal exit with
        // status 0.
        if (errno != EINTR) return 0;
    }
    return status;
}

}  // namespace verdict::platform
