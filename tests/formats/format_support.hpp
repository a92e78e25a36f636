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

#include "events/test_result.hpp"
#include "formats/format_context.hpp"
#include "output/sink.hpp"
#include "test_descriptors.hpp"

namespace format_test {

using test_support::named;

// A sink whose writes each arrive as one message, so a test sees both the
// bytes and how many writes carried them.
class RecordingSink {
  public:
    RecordingSink() : fds_(open_pair()) {}
    ~RecordingSink() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    [[nodiscard]] verdict::Sink sink() const {
        return verdict::Sink(verdict::platform::handle_of_descriptor(fds_[0]));
    }

    // What a format writing here is built with.
    [[nodiscard]] verdict::FormatContext context(const verdict::Options& options,
                                                 bool single_thread = false) const {
        return {sink(), &options, verdict::Colours(), single_thread, 0};
    }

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
};

// A result of `test`, with the captured output and run time given.
inline verdict::TestResult result_of(const verdict::TestDescriptor& test, verdict::Outcome outcome,
                                     std::string output = {},
                                     std::optional<std::chrono::nanoseconds> time = {}) {
    return {&test, std::move(outcome), time, verdict::OutputBuffer(output), time};
}

}  // namespace format_test
