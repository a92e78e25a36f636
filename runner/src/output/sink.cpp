#include "output/sink.hpp"

#include "failure/fatal_signal.hpp"
#include "output/held_output.hpp"
#include "platform/write.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace verdict {
namespace {

void check(int error) {
    if (error == platform::wrote_nothing) throw OutputError("failed to write whole buffer");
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
    std::array<platform::WritePiece, 2> pieces{
        platform::WritePiece{},
        platform::WritePiece{const_cast<char*>(bytes.data()), bytes.size()}};
    write_after_held(pieces);
}

void Sink::write(std::span<const std::string> pieces) const {
    std::vector<platform::WritePiece> vectors;
    vectors.reserve(pieces.size() + 1);
    vectors.push_back({});  // room for what is held
    for (const std::string& piece : pieces) {
        vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
    write_after_held(vectors);
}

bool Sink::hold(std::string_view bytes) const {
    return hold_output(file_, bytes);
}

void Sink::write_after_held(std::span<platform::WritePiece> pieces) const {
    const std::string_view held = held_output(file_);
    if (held.empty()) {
        platform::flush_pending_stdio();
        const ReportWrite writing;
        check(platform::write_all(file_, pieces, risk_));
        return;
    }
    const ReportWrite writing;
    if (platform::stdio_pending()) {
        // What the program printed while the bytes were held comes after them.
        const int error = platform::write_all(file_, held, risk_);
        forget_held_output();
        check(error);
        platform::flush_pending_stdio();
        check(platform::write_all(file_, pieces.subspan(1), risk_));
        return;
    }
    pieces.front() = {const_cast<char*>(held.data()), held.size()};
    const int error = platform::write_all(file_, pieces, risk_);
    forget_held_output();
    check(error);
}

}  // namespace verdict
