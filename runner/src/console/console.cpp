/*
 * Sends report bytes to a file descriptor, turning a failed write into an OutputError, and adds
 * coloured words to report lines. Both Sink writes flush stdio first, hold a ReportWrite during
 * the system calls, and hand write_all's result to check.
 */
#include "console/console.hpp"

#include "console/write_all.hpp"
#include "failure/fatal_signal.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

namespace verdict {
namespace {

void check(int error) {
    // This value is no errno, so it is handled before describe_errno could look it up.
    if (error == wrote_nothing) throw OutputError("failed to write whole buffer");
    if (error != 0) throw OutputError(describe_errno(error));
}

}  // namespace

std::string describe_errno(int error) {
    std::string text = std::strerror(error);
    text += " (os error ";
    text += std::to_string(error);
    text += ')';
    return text;
}

void Sink::write(std::string_view bytes) const {
    flush_pending_stdio();
    const ReportWrite writing;
    check(write_all(fd_, bytes));
}

void Sink::write(std::span<const std::string> pieces) const {
    std::vector<iovec> vectors;
    vectors.reserve(pieces.size());
    for (const std::string& piece : pieces) {
        // The vectors point into the strings, which must stay unchanged until write_all returns.
        vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
    flush_pending_stdio();
    const ReportWrite writing;
    check(write_all(fd_, vectors));
}

void Console::append_coloured(std::string& line, std::string_view word, Colour colour) const {
    const std::optional<std::string> start =
        palette_ ? palette_->foreground(static_cast<int>(colour)) : std::nullopt;
    // No start sequence means no reset either.
    if (!start) {
        line += word;
        return;
    }
    line += *start;
    line += word;
    line += palette_->reset();
}

}  // namespace verdict
