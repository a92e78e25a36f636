#include "platform/write.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/win32.hpp"

namespace verdict::platform {

using win32::errno_of;
using win32::handle;

namespace {

[[nodiscard]] int write_whole(HANDLE file, const char* bytes, std::size_t size) noexcept {
    while (size > 0) {
        const auto chunk =
            static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (::WriteFile(file, bytes, chunk, &written, nullptr) == 0)
            return errno_of(::GetLastError());
        if (written == 0) return wrote_nothing;
        bytes += written;
        size -= written;
    }
    return 0;
}

}  // namespace

// Windows has no SIGPIPE: a write to a pipe without a reader fails with
// ERROR_NO_DATA, which comes back as EPIPE.
void keep_pipe_signal_blocked() noexcept {}
PipeSignalForTest::PipeSignalForTest() noexcept = default;
PipeSignalForTest::~PipeSignalForTest() = default;
PipeSignalBlock::PipeSignalBlock() noexcept = default;
PipeSignalBlock::~PipeSignalBlock() = default;
void discard_pipe_signal() noexcept {}
PipeSignalRisk pipe_signal_risk(NativeHandle) noexcept {
    return PipeSignalRisk::None;
}

// The C runtime does not say what its buffers hold: they count as holding
// something, and a flush finds out.
bool stdio_pending() noexcept {
    return true;
}

void flush_pending_stdio() noexcept {
    std::fflush(stdout);
    std::fflush(stderr);
}

// The pieces go out gathered in blocks, so that short pieces do not take
// one system call each; a piece larger than a block goes out alone.
int write_all(NativeHandle file, std::span<WritePiece> pieces, PipeSignalRisk) noexcept {
    std::array<char, 16384> block;
    std::size_t used = 0;
    for (const WritePiece& piece : pieces) {
        const auto* bytes = static_cast<const char*>(piece.base);
        if (used + piece.length > block.size() && used > 0) {
            if (const int error = write_whole(handle(file), block.data(), used); error != 0)
                return error;
            used = 0;
        }
        if (piece.length > block.size()) {
            if (const int error = write_whole(handle(file), bytes, piece.length); error != 0)
                return error;
            continue;
        }
        std::copy(bytes, bytes + piece.length, block.begin() + static_cast<std::ptrdiff_t>(used));
        used += piece.length;
    }
    return write_whole(handle(file), block.data(), used);
}

int write_all(NativeHandle file, std::string_view bytes, PipeSignalRisk) noexcept {
    return write_whole(handle(file), bytes.data(), bytes.size());
}

std::ptrdiff_t write_once(NativeHandle file, const char* bytes, std::size_t size) noexcept {
    DWORD written = 0;
    const auto chunk =
        static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
    if (::WriteFile(handle(file), bytes, chunk, &written, nullptr) == 0) return -1;
    return static_cast<std::ptrdiff_t>(written);
}

}  // namespace verdict::platform
