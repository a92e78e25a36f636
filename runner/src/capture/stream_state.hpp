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
// thread, so one test's changes to them cannot be kept from a test that runs
// at the same time; what the runner can do is never undo a change a running
// test may have made, and undo every other. So each field of each stream
// goes back to the baseline, when a test starts or ends, unless some
// running test found it otherwise when it started: that test may be the one
// that changed it, and the field goes back once no such test runs.
class StreamWatch {
  public:
    StreamWatch() noexcept;
    ~StreamWatch();
    StreamWatch(const StreamWatch&) = delete;
    StreamWatch& operator=(const StreamWatch&) = delete;

  private:
    friend struct StreamWatchers;

    std::array<StreamState, 3> found_;
    StreamWatch* next_ = nullptr;
    StreamWatch* previous_ = nullptr;
};

}  // namespace verdict
