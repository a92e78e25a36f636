#pragma once

#include <array>
#include <ios>
#include <locale>
#include <ostream>

namespace verdict {

// The part of a standard stream's state a test can change and leave behind.
struct StreamState {
    std::ios_base::fmtflags flags{};
    std::streamsize precision = 0;
    std::streamsize width = 0;
    char fill = ' ';
    std::ios_base::iostate exceptions{};
    std::ios_base::iostate state{};
    std::locale locale;
    std::streambuf* buffer = nullptr;
    std::ostream* tie = nullptr;

    [[nodiscard]] static StreamState of(std::ostream& stream);
};

// std::cout, std::cerr and std::clog.
[[nodiscard]] std::array<std::ostream*, 3> standard_streams();

// Notes std::cout, std::cerr and std::clog as the run found them; every
// test starts from that baseline. Called once, before any test starts.
void take_stream_baseline();

// While it lives, a test runs. The standard streams are shared by every
// thread, and a running test may change their state at any moment: the
// runner cannot read it then, let alone undo it, without racing that test.
// So the streams go back to the baseline only when no test runs: as a test
// starts with none beside it, and as the last running test ends.
class StreamWatch {
  public:
    StreamWatch() noexcept;
    ~StreamWatch();
    StreamWatch(const StreamWatch&) = delete;
    StreamWatch& operator=(const StreamWatch&) = delete;
};

}  // namespace verdict
