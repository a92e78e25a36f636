/*
 * Writes report text to a handle, putting bytes held back earlier in front of it. Both write
 * overloads leave an empty first piece as room for those bytes and pass through write_after_held,
 * which picks the console path, a plain write or a joined one. Output the program left in stdio
 * buffers is flushed before the new text but after the held bytes. Failures surface as
 * OutputError.
 */
#include "output/sink.hpp"

#include "failure/fatal_signal.hpp"
#include "output/held_output.hpp"
#include "platform/write.hpp"
#include "terminal/console_colour.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace verdict {
namespace {

void check(int error) {
    // Tested first because this value is no errno and describe_errno would misname it.
    if (error == platform::wrote_nothing) throw OutputError("failed to write whole buffer");
    if (error != 0) throw OutputError(describe_errno(error));
}

// Text to the console's handle, colour to its attributes; the first failed
// write is kept, and nothing is written after it.
class ConsoleWriter : public terminal::ConsoleScreen {
  public:
    explicit ConsoleWriter(platform::NativeHandle file) : file_(file) {}
    void write(std::string_view bytes) override {
        // A failed write makes later ones do nothing, while attribute changes still go through and
        // their own failures are ignored.
        if (error_ == 0) error_ = platform::write_all(file_, bytes);
    }
    void set_attributes(terminal::ConsoleAttributes attributes) override {
        static_cast<void>(platform::set_console_attributes(file_, attributes));
    }
    [[nodiscard]] int error() const { return error_; }

  private:
    platform::NativeHandle file_;
    int error_ = 0;
};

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
    // The console path looks up the held bytes itself, so the first piece stays empty there.
    if (console_start_) {
        write_to_console(pieces);
        return;
    }
    const std::string_view held = held_output(file_);
    if (held.empty()) {
        platform::flush_pending_stdio();
        const ReportWrite writing;
        check(platform::write_all(file_, pieces, risk_));
        return;
    }
    const ReportWrite writing;
    // With "test a ... " held, "x" still in stdio and "ok" to write, joining held bytes and result
    // would misplace "x". Three steps give "test a ... xok"; subspan(1) skips the unused room.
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
    // Dropped before check can throw; otherwise a later write would send the same bytes again.
    forget_held_output();
    check(error);
}

// Held bytes hold no colour; what the program printed while they were held
// comes after them, as on any other sink.
void Sink::write_to_console(std::span<const platform::WritePiece> pieces) const {
    const ReportWrite writing;
    const std::string_view held = held_output(file_);
    if (!held.empty()) {
        const int error = platform::write_all(file_, held);
        forget_held_output();
        check(error);
    }
    platform::flush_pending_stdio();
    ConsoleWriter console(file_);
    for (const platform::WritePiece& piece : pieces) {
        terminal::write_to_console({static_cast<const char*>(piece.base), piece.length},
                                   *console_start_, console);
    }
    // Checked once after the loop, since the writer keeps the first error across pieces.
    check(console.error());
}

}  // namespace verdict
