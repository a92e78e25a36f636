// The frames a worker sends: whatever way the bytes arrive, every whole
// event comes out as it went in, and nothing of a frame its writer never
// finished.

#include <gtest/gtest.h>

#include "isolation/wire.hpp"

namespace {

using verdict::Outcome;
using verdict::OutcomeKind;
using verdict::isolation::Assignment;
using verdict::isolation::FrameReader;
using verdict::isolation::WireEvent;

// One event of each shape the tests need, with differing numbers in neighbouring fields so that a
// swap shows up: exec_ns and duration_ns, for instance, are 210 apart.
std::vector<WireEvent> sample_events() {
    WireEvent started;
    started.test = 7;
    WireEvent output;
    output.kind = WireEvent::Kind::Output;
    output.test = 7;
    // The length is given because the text holds a NUL: 9 bytes up to the newline, the NUL, 6
    // letters and one last byte make 17. Without it the string would stop after 9.
    output.text = std::string("line one\n\0binary\xff", 17);
    WireEvent finished;
    finished.kind = WireEvent::Kind::Finished;
    finished.test = 7;
    finished.outcome = Outcome(OutcomeKind::FailedWithNote, "a note", {1, 2, 3});
    finished.exec_ns = 123456789;
    finished.duration_ns = 123456999;
    finished.failure = verdict::FailurePoint{"left: 1\nright: 2", "tests/a b.cpp", 42};
    // Longer than the 4096-byte pieces used below, so this event has to be put together from many
    // feeds.
    finished.text = std::string(100'000, 'x');
    WireEvent ended;
    ended.kind = WireEvent::Kind::Ended;
    ended.test = 3;
    ended.code = 11;
    return {started, output, finished, ended};
}

void expect_same(const WireEvent& got, const WireEvent& sent) {
    EXPECT_EQ(got.kind, sent.kind);
    EXPECT_EQ(got.test, sent.test);
    EXPECT_EQ(got.code, sent.code);
    EXPECT_EQ(got.outcome.kind, sent.outcome.kind);
    EXPECT_EQ(got.outcome.note, sent.outcome.note);
    EXPECT_EQ(got.outcome.bench.median_ns, sent.outcome.bench.median_ns);
    EXPECT_EQ(got.outcome.bench.deviation_ns, sent.outcome.bench.deviation_ns);
    EXPECT_EQ(got.outcome.bench.total_ns, sent.outcome.bench.total_ns);
    EXPECT_EQ(got.exec_ns, sent.exec_ns);
    EXPECT_EQ(got.duration_ns, sent.duration_ns);
    // Stops before a missing failure is dereferenced. It leaves only this helper, so the calling
    // test goes on to its next event.
    ASSERT_EQ(got.failure.has_value(), sent.failure.has_value());
    if (sent.failure) {
        EXPECT_EQ(got.failure->text, sent.failure->text);
        EXPECT_EQ(got.failure->file, sent.failure->file);
        EXPECT_EQ(got.failure->line, sent.failure->line);
    }
    EXPECT_EQ(got.text, sent.text);
}

// Takes events until next() has none to give. That happens both when more bytes are needed and
// when the stream is broken, so callers who care must ask broken() as well.
std::vector<WireEvent> drain(FrameReader& reader) {
    std::vector<WireEvent> events;
    while (std::optional<WireEvent> event = reader.next()) events.push_back(std::move(*event));
    return events;
}

TEST(Wire, EventsComeOutWholeHoweverTheBytesArrive) {
    const std::vector<WireEvent> sent = sample_events();
    std::string stream;
    for (const WireEvent& event : sent) verdict::isolation::encode(event, stream);
    // Single bytes split every field that is longer than one byte, threes drift across field
    // boundaries, and the last size hands over the whole stream at once.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{4096}, stream.size()}) {
        SCOPED_TRACE(piece);
        FrameReader reader;
        std::vector<WireEvent> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            // substr shortens the last piece when fewer than `piece` bytes remain.
            reader.feed(std::string_view(stream).substr(at, piece));
            // Draining after every feed makes the reader keep an unfinished frame across calls to
            // next(), which a single drain at the end would not test.
            for (WireEvent& event : drain(reader)) got.push_back(std::move(event));
        }
        // The counts must agree before the loop below indexes both vectors.
        ASSERT_EQ(got.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) expect_same(got[i], sent[i]);
        EXPECT_FALSE(reader.broken());
    }
}

TEST(Wire, AFrameCutShortIsNeverRead) {
    const std::vector<WireEvent> sent = sample_events();
    std::string stream;
    verdict::isolation::encode(sent[0], stream);
    // encode appends to the stream, so this length marks where the second frame will begin.
    const std::size_t whole = stream.size();
    verdict::isolation::encode(sent[2], stream);
    // Every cut inside the second frame leaves the first alone.
    for (const std::size_t cut : {whole + 1, whole + 4, whole + 30, stream.size() - 1}) {
        FrameReader reader;
        reader.feed(std::string_view(stream).substr(0, cut));
        const std::vector<WireEvent> got = drain(reader);
        // A count of two would mean that a partial frame was handed out as an event.
        ASSERT_EQ(got.size(), 1u) << cut;
        expect_same(got[0], sent[0]);
    }
}

TEST(Wire, TheSmallFrameOfASignalHandlerIsAnEventLikeAnyOther) {
    char frame[verdict::isolation::small_frame_size];
    // The frame goes into a buffer the caller provides, which suits a signal handler, where
    // allocating memory is not allowed. Only the returned number of bytes is fed to the reader.
    const std::size_t size = verdict::isolation::encode_small(WireEvent::Kind::Ended, 5, 6, frame);
    FrameReader reader;
    reader.feed(std::string_view(frame, size));
    const std::vector<WireEvent> got = drain(reader);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, WireEvent::Kind::Ended);
    EXPECT_EQ(got[0].test, 5u);
    EXPECT_EQ(got[0].code, 6);
}

TEST(Wire, BytesThatAreNoFrameEndTheStream) {
    // The explicit lengths matter for the second string, whose NUL bytes would otherwise cut it to
    // one byte.
    for (const std::string& garbage :
         {std::string("\xff\xff\xff\xff", 4), std::string("\x02\0\0\0\x09\x01", 6)}) {
        FrameReader reader;
        reader.feed(garbage);
        // next() runs first, so the reader has tried to read the bytes by the time broken() is
        // asked.
        EXPECT_FALSE(reader.next().has_value());
        EXPECT_TRUE(reader.broken());
    }
}

TEST(Wire, AnAssignmentTravelsWholeAndAMalformedOneIsRefused) {
    // The empty name in the middle must survive as a name of its own; dropping it would leave two
    // names and fail the comparison.
    const Assignment sent{3, {"alpha", "", "module::beta"}};
    const std::string bytes = verdict::isolation::serialise(sent);
    const std::optional<Assignment> got = verdict::isolation::parse_assignment(bytes);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->threads, 3u);
    EXPECT_EQ(got->names, sent.names);
    // One byte missing and one byte too many are both refused, so the parser has to account for
    // its input exactly. The third string needs its length of 8 because it contains NUL bytes.
    for (const std::string& bad : {bytes.substr(0, bytes.size() - 1), bytes + "x",
                                   std::string("\1\0\0\0\xff\xff\xff\x7f", 8)}) {
        EXPECT_FALSE(verdict::isolation::parse_assignment(bad).has_value());
    }
}

}  // namespace
