#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "formats/formatter.hpp"

namespace format_test {

// A console whose writes each arrive as one message, so a test sees both the
// bytes and how many writes carried them.
class RecordingConsole {
  public:
    RecordingConsole() : fds_(open_pair()), console_(verdict::Sink(fds_[0])) {}
    ~RecordingConsole() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    RecordingConsole(const RecordingConsole&) = delete;
    RecordingConsole& operator=(const RecordingConsole&) = delete;

    [[nodiscard]] const verdict::Console& console() const { return console_; }

    // Every write since the last call, one entry per write.
    [[nodiscard]] std::vector<std::string> writes() const {
        std::vector<std::string> result;
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const ssize_t got = ::recv(fds_[1], buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (got < 0) return result;
            result.emplace_back(buffer.data(), static_cast<std::size_t>(got));
        }
    }

    // Everything written since the last call.
    [[nodiscard]] std::string text() const {
        std::string joined;
        for (const std::string& write : writes()) joined += write;
        return joined;
    }

  private:
    static std::array<int, 2> open_pair() {
        std::array<int, 2> fds{};
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds.data()) != 0) {
            throw std::runtime_error("socketpair failed");
        }
        return fds;
    }

    std::array<int, 2> fds_;
    verdict::Console console_;
};

inline verdict::TestDescriptor named(std::string_view name,
                                     verdict::TestKind kind = verdict::TestKind::Integration) {
    verdict::TestDescriptor test;
    test.name = name;
    test.test_kind = kind;
    test.source_path = "tests/sample_tests.cpp";
    return test;
}

inline verdict::TestResult result_of(const verdict::TestDescriptor& test, verdict::Outcome outcome,
                                     std::string output = {},
                                     std::optional<std::chrono::nanoseconds> time = {}) {
    return {&test, std::move(outcome), time, verdict::OutputBuffer(output)};
}

// Hands a fresh result to a format, which may take its captured output.
inline void deliver(verdict::Formatter& format, verdict::TestResult result,
                    const verdict::RunState& state = {}) {
    format.test_result(result, state);
}
inline void deliver(verdict::Formatter&& format, verdict::TestResult result,
                    const verdict::RunState& state = {}) {
    format.test_result(result, state);
}

}  // namespace format_test
