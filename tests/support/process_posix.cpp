/*
 * Runs a child process on POSIX and gathers its output, exit status or signal, and peak memory.
 * Arguments and environment are built before the fork, so the child has just to redirect its
 * descriptors and call execve. The parent then closes its write ends, drains the pipes or the
 * terminal to their end, and reaps the child last. That order matters: an open write end would
 * hold back end of file, and a child blocked on a full pipe would never exit.
 */
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

extern char** environ;

namespace test_support {
namespace {

// Sole owner of a descriptor, where -1 means none. Moving leaves -1 behind, so no descriptor is
// closed twice.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        reset();
        fd_ = std::exchange(other.fd_, -1);
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_ = -1;
};

// The read end comes first. O_CLOEXEC keeps both originals out of the executed program, while the
// copies dup2 makes in the child lose the flag and stay open.
std::pair<Fd, Fd> make_pipe() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    return {Fd(fds[0]), Fd(fds[1])};
}

std::vector<std::string> child_environment(const ProcessOptions& options) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        // Split at the first "=": "A=b=c" is the name "A" with the value "b=c".
        if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : options.env) {
        if (value) {
            merged[name] = *value;
        } else {
            merged.erase(name);
        }
    }
    std::vector<std::string> flat;
    for (const auto& [name, value] : merged) flat.push_back(name + "=" + value);
    return flat;
}

// The result points into `strings`, which must outlive it unchanged. The null at the end is how
// execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Reads both descriptors until each reports end of file (or EIO for a
// terminal); with `out_limit`, closes standard output's once it has that much.
void drain(Fd& out_end, std::string& out, int err_fd, std::string& err,
           std::optional<std::size_t> out_limit) {
    const int out_fd = out_end.get();
    // poll skips negative descriptors and sets their revents to 0, so a stream that was closed
    // early or has ended can keep its slot.
    std::array<pollfd, 2> polls{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&out, &err};
    std::array<char, 65536> buffer{};
    int open = (out_fd >= 0) + (err_fd >= 0);
    while (open > 0) {
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < polls.size(); ++i) {
            // A hang-up can arrive without POLLIN, so any event leads to a read, which then
            // reports the end.
            if (polls[i].fd < 0 || polls[i].revents == 0) continue;
            std::size_t wanted = buffer.size();
            // Never reads past the limit: with 100000 allowed and 65536 held, at most 34464 more
            // are asked for.
            if (i == 0 && out_limit) wanted = std::min(wanted, *out_limit - out.size());
            const ssize_t got = ::read(polls[i].fd, buffer.data(), wanted);
            if (got > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
                if (i == 0 && out_limit && out.size() >= *out_limit) {
                    // The child's next write to standard output now meets a closed pipe. Standard
                    // error is still read to its end.
                    out_end.reset();
                    polls[i].fd = -1;
                    --open;
                }
            } else if (got == 0 || errno != EINTR) {
                // An interrupted read leaves the descriptor in place for the next poll; other
                // errors count as its end.
                polls[i].fd = -1;
                --open;
            }
        }
    }
}

int wait_for(pid_t pid, ProcessResult& result) {
    int status = 0;
    rusage usage{};
    // wait4 also gives the resource usage of this one child, and is retried when a signal
    // interrupts it.
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error("wait4 failed");
    }
    result.peak_rss_kib = usage.ru_maxrss;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return status;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
    // execve takes pointers to non-const characters, hence the copy. `args` and `env` own the text
    // that the pointer lists refer to.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = child_environment(options);
    std::vector<char*> arg_pointers = pointers(args);
    std::vector<char*> env_pointers = pointers(env);
    ProcessResult result;

    auto [err_read, err_write] = make_pipe();
    Fd out_read;
    Fd out_write;
    int terminal_fd = -1;
    if (!options.terminal) {
        auto [read_end, write_end] = make_pipe();
        out_read = std::move(read_end);
        out_write = std::move(write_end);
        if (options.stdout_path) {
            // The assignment closes the pipe's write end. With the read end closed too, `out`
            // stays empty.
            out_write = Fd(::open(options.stdout_path->c_str(), O_WRONLY | O_CLOEXEC));
            out_read.reset();
        }
        if (options.close_stdout_early) out_read.reset();
    }

    pid_t pid = 0;
    if (options.terminal) {
        // 24 rows by 200 columns.
        winsize size{24, 200, 0, 0};
        pid = ::forkpty(&terminal_fd, nullptr, nullptr, &size);
    } else {
        pid = ::fork();
    }
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // forkpty has already put the child's standard streams on the terminal. Standard error
        // goes to its pipe in both modes, so `err` stays apart from `out`. If execve fails, the
        // child exits with 127.
        if (!options.terminal) ::dup2(out_write.get(), STDOUT_FILENO);
        ::dup2(err_write.get(), STDERR_FILENO);
        ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
        ::_exit(127);
    }
    err_write.reset();
    out_write.reset();
    Fd terminal(terminal_fd);
    drain(options.terminal ? terminal : out_read, result.out, err_read.get(), result.err,
          options.out_limit);
    wait_for(pid, result);
    return result;
}

bool process_running(long id) {
    // The third field of /proc/ID/stat is the state; a zombie is "Z".
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The name in parentheses may itself hold spaces or ")", so the last ")" counts: in "42 (a) b)
    // S 1" the state "S" stands two characters after it.
    const std::size_t after_name = line.rfind(')');
    return after_name != std::string::npos && after_name + 2 < line.size() &&
           line[after_name + 2] != 'Z';
}

bool runs_windows_programs() {
    return false;
}

}  // namespace test_support
