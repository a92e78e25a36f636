#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/process.hpp"

namespace verdict::platform {

// The reading end of a pipe read as its bytes come, beside others: reads
// never wait.
class Inlet {
  public:
    explicit Inlet(UniqueFd pipe);
    Inlet(Inlet&&) noexcept;
    Inlet& operator=(Inlet&&) = delete;
    ~Inlet();
    Inlet(const Inlet&) = delete;
    Inlet& operator=(const Inlet&) = delete;

    struct Got {
        std::size_t bytes = 0;  // read into the buffer
        bool open = true;       // false once the pipe ended
    };
    // Reads what the pipe holds now, up to `buffer`'s size: none when it
    // holds nothing yet, and not open once every writer closed its end.
    [[nodiscard]] Got read_some(std::span<char> buffer);

    // Where the system waits on it: the descriptor, or on Windows the event
    // its reader thread sets.
    [[nodiscard]] NativeHandle waitable() const;

  private:
    struct Reader;
    UniqueFd pipe_;
    // On Windows, the thread that reads the pipe for it; none elsewhere.
    std::shared_ptr<Reader> reader_;
};

// What a wait found: which of the inlets can be read (or ended), by their
// place in the list, and whether the child ended.
struct Ready {
    std::uint32_t inlets = 0;
    bool child_ended = false;

    [[nodiscard]] bool readable(std::size_t place) const { return (inlets >> place & 1U) != 0; }
};

// Waits until one of `inlets` (at most 32) has something or ended, `child`
// (if given) ended, or `timeout` (none: no limit) passed. Nothing when a
// signal cut the wait short.
[[nodiscard]] std::optional<Ready> wait_for_any(std::span<const Inlet* const> inlets,
                                                const ChildProcess* child,
                                                std::optional<std::chrono::milliseconds> timeout);

// Whether `child` lives on without the pipe it was given as `number`, once
// our end `ours` found the pipe ended: it holds something else there, or it
// neither ends nor holds the pipe within `grace`, which a dying process
// never needs. Windows cannot look at another process's handles: only the
// second test applies there.
[[nodiscard]] bool lost_pipe(const ChildProcess& child, const Inlet& ours, int number,
                             std::chrono::milliseconds grace);

}  // namespace verdict::platform
