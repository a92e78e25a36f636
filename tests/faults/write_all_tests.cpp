// The runner's one write loop: every byte of many pieces gets through a pipe
// that takes them a little at a time, and a reader that is gone is an error
// value, not a SIGPIPE, even though the process keeps SIGPIPE at its default.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/write.hpp"

namespace {

struct Pipe {
    std::array<int, 2> fds{-1, -1};
    Pipe() { EXPECT_EQ(::pipe2(fds.data(), O_CLOEXEC), 0); }
    ~Pipe() {
        for (const int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
    }
    void close_reader() {
        ::close(fds[0]);
        fds[0] = -1;
    }
};

bool pipe_signal_pending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

TEST(WriteAll, WritesEveryPieceWholeThroughPartialWrites) {
    // More pieces than one writev takes, more bytes than the pipe holds.
    std::vector<std::string> texts;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back(
            std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26)));
        expected += texts.back();
    }
    std::vector<verdict::platform::WritePiece> pieces;
    for (std::string& text : texts) pieces.push_back({text.data(), text.size()});

    Pipe pipe;
    std::string received;
    std::thread reader([&] {
        std::array<char, 1000> buffer{};
        for (ssize_t got; (got = ::read(pipe.fds[0], buffer.data(), buffer.size())) > 0;) {
            received.append(buffer.data(), static_cast<std::size_t>(got));
        }
    });
    EXPECT_EQ(
        verdict::platform::write_all(verdict::platform::handle_of_descriptor(pipe.fds[1]), pieces),
        0);
    ::close(pipe.fds[1]);
    pipe.fds[1] = -1;
    reader.join();
    EXPECT_EQ(received, expected);
}

TEST(WriteAll, AGoneReaderIsAnErrorAndLeavesNoSignalBehind) {
    ASSERT_EQ(::signal(SIGPIPE, SIG_DFL), SIG_DFL);
    Pipe pipe;
    pipe.close_reader();
    EXPECT_EQ(verdict::platform::write_all(verdict::platform::handle_of_descriptor(pipe.fds[1]),
                                           "to nobody\n"),
              EPIPE);
    EXPECT_FALSE(pipe_signal_pending());

    // The same on a thread that keeps SIGPIPE blocked, as the runner's does.
    std::thread runner([&] {
        verdict::platform::keep_pipe_signal_blocked();
        EXPECT_EQ(verdict::platform::write_all(verdict::platform::handle_of_descriptor(pipe.fds[1]),
                                               "to nobody\n"),
                  EPIPE);
        EXPECT_FALSE(pipe_signal_pending());
    });
    runner.join();
}

}  // namespace
