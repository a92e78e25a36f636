/*
 * Turns worker events and assignments into bytes and back. One template, encode_into, lays out
 * each frame, whether it goes to a growing string or to a fixed array, so ordinary code and signal
 * handlers produce the same format. On the other side FrameReader gathers bytes, cuts them by the
 * leading length and hands each body to decode, which must read the fields in the order and widths
 * encode_into wrote them. Numbers travel in the machine's own representation, so both ends must
 * agree on type sizes and byte order.
 */
#include "isolation/wire.hpp"

#include <cstring>

namespace verdict::isolation {
namespace {

// A frame: u32 length of what follows, then kind, test, code, outcome kind,
// the presence and value of the run time and of the duration, the bench
// summary, the note's length and bytes, the presence of the first failed
// check and then its text, file (each length and bytes) and line, and the
// text.
constexpr std::size_t length_size = 4;
// One GiB. A length above this marks the stream as broken instead of leaving the reader waiting
// for that many bytes.
constexpr std::uint32_t max_frame = std::uint32_t{1} << 30;

// Appends to a std::string, or to a fixed array for a signal handler.
class StringOut {
  public:
    explicit StringOut(std::string& out) : out_(out) {}
    void add(const void* bytes, std::size_t size) {
        out_.append(static_cast<const char*>(bytes), size);
    }
    [[nodiscard]] std::size_t size() const { return out_.size(); }
    char* at(std::size_t offset) { return out_.data() + offset; }

  private:
    std::string& out_;
};

// Allocates nothing, and add relies on the frame fitting. Without note, failure and text a frame
// takes 37 bytes plus the three bench values, which leaves those 27 of the 64.
class ArrayOut {
  public:
    explicit ArrayOut(char (&out)[small_frame_size]) : out_(out) {}
    void add(const void* bytes, std::size_t size) noexcept {
        // An empty text may have no bytes at all to point at.
        if (size == 0) return;
        std::memcpy(out_ + size_, bytes, size);
        size_ += size;
    }
    [[nodiscard]] std::size_t size() const { return size_; }
    char* at(std::size_t offset) { return out_ + offset; }

  private:
    char* out_;
    std::size_t size_ = 0;
};

// The deduced type sets the width on the wire, hence the casts at the calls; T must be trivially
// copyable.
template <class Out, class T>
void put(Out& out, T value) {
    out.add(&value, sizeof(T));
}

template <class Out>
void put_text(Out& out, std::string_view text) {
    put(out, static_cast<std::uint32_t>(text.size()));
    out.add(text.data(), text.size());
}

template <class Out>
void encode_into(Out& out, const WireEvent& event, std::string_view note, std::string_view text) {
    // The string may already hold earlier frames, so the length is measured from here and not from
    // the start of the buffer.
    const std::size_t start = out.size();
    put(out, std::uint32_t{0});
    put(out, static_cast<std::uint8_t>(event.kind));
    put(out, event.test);
    put(out, event.code);
    put(out, static_cast<std::uint8_t>(event.outcome.kind));
    put(out, static_cast<std::uint8_t>(event.exec_ns.has_value()));
    // Written even when absent, as 0, so that the fields after it keep their places; the flag
    // before it tells an absent time from a measured 0.
    put(out, event.exec_ns.value_or(0));
    put(out, static_cast<std::uint8_t>(event.duration_ns.has_value()));
    put(out, event.duration_ns.value_or(0));
    put(out, event.outcome.bench.median_ns);
    put(out, event.outcome.bench.deviation_ns);
    put(out, event.outcome.bench.total_ns);
    put_text(out, note);
    put(out, static_cast<std::uint8_t>(event.failure.has_value()));
    if (event.failure) {
        put_text(out, event.failure->text);
        put_text(out, event.failure->file);
        put(out, event.failure->line);
    }
    // Goes last and without a length of its own: the text is whatever the frame has left. This
    // lets encode_head announce a text by raising the frame's length alone.
    out.add(text.data(), text.size());
    // The length leaves out its own four bytes: a frame from offset 100 to 150 stores 46. It is
    // filled in after the last add, since appending may move the string's storage.
    const auto length = static_cast<std::uint32_t>(out.size() - start - length_size);
    std::memcpy(out.at(start), &length, length_size);
}

class Cursor {
  public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    template <class T>
    bool get(T& value) {
        if (bytes_.size() < sizeof(T)) return false;
        std::memcpy(&value, bytes_.data(), sizeof(T));
        bytes_.remove_prefix(sizeof(T));
        return true;
    }

    // A length, then as many bytes.
    bool get_text(std::string& text) {
        std::uint32_t size = 0;
        return get(size) && get_text(text, size);
    }

    // The size is checked first because substr would quietly shorten a text that runs past the
    // end.
    bool get_text(std::string& text, std::size_t size) {
        if (bytes_.size() < size) return false;
        text.assign(bytes_.substr(0, size));
        bytes_.remove_prefix(size);
        return true;
    }

    [[nodiscard]] std::string_view rest() const { return bytes_; }

  private:
    std::string_view bytes_;
};

std::optional<WireEvent> decode(std::string_view body) {
    Cursor in(body);
    WireEvent event;
    std::uint8_t kind = 0;
    std::uint8_t outcome = 0;
    std::uint8_t timed = 0;
    std::int64_t exec_ns = 0;
    std::uint8_t measured = 0;
    std::int64_t duration_ns = 0;
    BenchSummary bench;
    std::string note;
    std::uint8_t failed = 0;
    if (!in.get(kind) || !in.get(event.test) || !in.get(event.code) || !in.get(outcome) ||
        !in.get(timed) || !in.get(exec_ns) || !in.get(measured) || !in.get(duration_ns) ||
        !in.get(bench.median_ns) || !in.get(bench.deviation_ns) || !in.get(bench.total_ns) ||
        !in.get_text(note) || !in.get(failed)) {
        return std::nullopt;
    }
    // Checked before the casts below, so no value past these enumerators gets through. A Kind
    // added after Strays needs this bound moved.
    if (kind > static_cast<std::uint8_t>(WireEvent::Kind::Strays) ||
        outcome > static_cast<std::uint8_t>(OutcomeKind::Bench) || failed > 1) {
        return std::nullopt;
    }
    if (failed != 0) {
        FailurePoint& point = event.failure.emplace();
        if (!in.get_text(point.text) || !in.get_text(point.file) || !in.get(point.line))
            return std::nullopt;
    }
    event.kind = static_cast<WireEvent::Kind>(kind);
    event.outcome = Outcome(static_cast<OutcomeKind>(outcome), std::move(note), bench);
    if (timed != 0) event.exec_ns = exec_ns;
    if (measured != 0) event.duration_ns = duration_ns;
    // Copies the bytes, as the body is a view into a buffer that FrameReader may erase before the
    // event is used.
    event.text = in.rest();
    return event;
}

}  // namespace

void encode(const WireEvent& event, std::string& out) {
    StringOut sink(out);
    encode_into(sink, event, event.outcome.note, event.text);
}

std::size_t encode_small(WireEvent::Kind kind, std::uint32_t test, std::int32_t code,
                         char (&out)[small_frame_size]) noexcept {
    // No allocation: the event has no note and no text, and its outcome
    // is built without one.
    WireEvent event;
    event.kind = kind;
    event.test = test;
    event.code = code;
    ArrayOut sink(out);
    encode_into(sink, event, {}, {});
    return sink.size();
}

std::size_t encode_head(WireEvent::Kind kind, std::uint32_t test, std::size_t text_size,
                        char (&out)[small_frame_size]) noexcept {
    const std::size_t size = encode_small(kind, test, 0, out);
    std::uint32_t length = 0;
    std::memcpy(&length, out, length_size);
    // Only the stored length grows: for a text of 100 bytes it rises by 100, while the returned
    // size stays that of the head. The caller must write exactly that many bytes next, or the
    // reader loses the frame boundaries.
    length += static_cast<std::uint32_t>(text_size);
    std::memcpy(out, &length, length_size);
    return size;
}

std::string serialise(const Assignment& assignment) {
    std::string out;
    StringOut sink(out);
    put(sink, static_cast<std::uint32_t>(assignment.threads));
    put(sink, static_cast<std::uint32_t>(assignment.names.size()));
    // With two names, "a" and "bc", the whole comes to 4 + 4 + 5 + 6 = 19 bytes.
    for (const std::string& name : assignment.names) put_text(sink, name);
    return out;
}

std::optional<Assignment> parse_assignment(std::string_view bytes) {
    Cursor in(bytes);
    Assignment assignment;
    std::uint32_t threads = 0;
    std::uint32_t count = 0;
    if (!in.get(threads) || !in.get(count) || threads == 0) return std::nullopt;
    // Each name takes its length at least: a count past that is no assignment.
    if (count > in.rest().size() / sizeof(std::uint32_t)) return std::nullopt;
    assignment.threads = threads;
    // Safe to size only after the check above: with 20 bytes left, a count over 5 has already been
    // refused.
    assignment.names.resize(count);
    for (std::string& name : assignment.names) {
        if (!in.get_text(name)) return std::nullopt;
    }
    // Bytes left after the last name mean the two sides disagree on the format, so the whole
    // assignment is refused.
    if (!in.rest().empty()) return std::nullopt;
    return assignment;
}

// Only gathers bytes. One call may complete several frames, so the caller should drain next until
// it returns nothing.
void FrameReader::feed(std::string_view bytes) {
    if (read_ > 0 && read_ == pending_.size()) {
        pending_.clear();
        read_ = 0;
    }
    pending_.append(bytes);
}

// An empty result means either that more bytes are needed or that the stream is broken; broken
// tells which.
std::optional<WireEvent> FrameReader::next() {
    if (broken_) return std::nullopt;
    const std::size_t available = pending_.size() - read_;
    if (available < length_size) return std::nullopt;
    std::uint32_t length = 0;
    std::memcpy(&length, pending_.data() + read_, length_size);
    if (length > max_frame) {
        broken_ = true;
        return std::nullopt;
    }
    // Nothing is consumed yet, so the next call reads the same length again.
    if (available < length_size + length) return std::nullopt;
    std::optional<WireEvent> event =
        decode(std::string_view(pending_).substr(read_ + length_size, length));
    read_ += length_size + length;
    // Erasing moves the unread tail, so it waits until more than half is read. With 100 bytes
    // pending, 30 read stay in place; at 60 read, they are dropped and 40 are moved.
    if (read_ * 2 > pending_.size()) {
        pending_.erase(0, read_);
        read_ = 0;
    }
    if (!event) broken_ = true;
    return event;
}

}  // namespace verdict::isolation
