// The platform room on the system the build targets: each facility does what
// its header promises, here and on every port.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file.hpp"
#include "platform/handle.hpp"
#include "platform/memory.hpp"
#include "platform/park.hpp"
#include "platform/pipe_wait.hpp"
#include "platform/process.hpp"
#include "platform/terminal.hpp"
#include "platform/thread.hpp"
#include "platform/write.hpp"

namespace verdict::platform {
namespace {

// Throws because a fatal gtest assertion can't be used in a function that returns a value; gtest
// reports the exception as a failure of the calling test.
[[nodiscard]] Pipe pipe_or_fail() {
    auto pipe = open_pipe();
    if (!pipe) throw std::runtime_error(std::string(pipe.error().call) + " failed");
    return std::move(*pipe);
}

TEST(PlatformWrites, EveryPieceArrivesWholeAndInOrder) {
    Pipe pipe = pipe_or_fail();
    // Larger than a pipe's buffer and than any block a port gathers in, with
    // empty pieces between.
    std::vector<std::string> texts = {"first ", "", std::string(100'000, 'x'), "", "\n", "last"};
    std::string expected;
    for (const auto& text : texts) expected += text;

    // The writer needs its own thread: the bytes don't fit the pipe's buffer, so write_all blocks
    // until somebody reads. The pieces only point into texts, which outlives the thread.
    std::thread writer([&] {
        std::vector<WritePiece> pieces;
        for (auto& text : texts) pieces.push_back({text.data(), text.size()});
        EXPECT_EQ(write_all(handle_of_descriptor(pipe.write.get()), pieces), 0);
        // read_to_end waits for the end of the pipe, which comes only when the write end is
        // closed; without this it would never return.
        pipe.write.reset();
    });
    // Reads before joining, since the writer can't finish until the pipe is drained.
    const std::string got = read_to_end(pipe.read.get());
    writer.join();
    EXPECT_EQ(got, expected);
}

TEST(PlatformWrites, AGoneReaderIsABrokenPipe) {
    Pipe pipe = pipe_or_fail();
    pipe.read.reset();
    // The result is the error number itself, with 0 for success. On POSIX systems the write also
    // raises SIGPIPE, which must not end the process if this check is to be reached.
    EXPECT_EQ(write_all(handle_of_descriptor(pipe.write.get()), "to nobody"), EPIPE);
}

TEST(PlatformTerminal, APipeIsNoTerminalAndNoConsole) {
    Pipe pipe = pipe_or_fail();
    const NativeHandle end = handle_of_descriptor(pipe.write.get());
    EXPECT_FALSE(is_terminal(end));
    EXPECT_EQ(console_attributes(end), std::nullopt);
    EXPECT_FALSE(set_console_attributes(end, 0x07));
}

TEST(PlatformThreads, IdsAreTheThreadsOwnAndTheMainThreadIsKnown) {
    const std::uint64_t main_id = current_thread_id();
    EXPECT_NE(main_id, 0u);
    EXPECT_TRUE(on_main_thread());
    // Both variables start at values the checks below refuse, so answers that were never stored
    // can't pass. They need no atomics because they are read only after the join.
    std::uint64_t other_id = 0;
    bool other_is_main = true;
    std::thread other([&] {
        // The name has 13 characters, within the limit of at least 15 checked below.
        name_current_thread("verdict-probe");
        other_id = current_thread_id();
        other_is_main = on_main_thread();
    });
    other.join();
    EXPECT_NE(other_id, 0u);
    EXPECT_NE(other_id, main_id);
    EXPECT_FALSE(other_is_main);
    EXPECT_GE(thread_name_limit(), 15u);
}

TEST(PlatformPark, AWakeReleasesTheWaiterAndAChangedWordDoesNotWait) {
    std::atomic<std::int32_t> word{0};
    // The word no longer holds what the caller expects: no sleep at all.
    wait_on_address(word, 1, std::nullopt);

    std::atomic<bool> woke{false};
    // The loop makes an early wake harmless. If the store below comes before the wait, the word no
    // longer holds 0 and the wait returns at once, so no wake can be missed.
    std::thread waiter([&] {
        while (word.load() == 0) wait_on_address(word, 0, std::nullopt);
        woke = true;
    });
    // The word changes before the wake. The other way round, the waiter could wake, still see 0
    // and sleep again with no further wake to come.
    word = 1;
    wake_one(word);
    // A lost wake shows up as a hang here rather than as a failed check.
    waiter.join();
    EXPECT_TRUE(woke);

    // A limit ends the wait with nobody to wake it.
    wait_on_address(word, 1, std::chrono::milliseconds(1));
}

TEST(PlatformMemory, ReservesAndGivesBackAddressSpace) {
    // 64 shifted left by 20 is 67,108,864 bytes, or 64 MiB. Releasing takes the same size again.
    constexpr std::size_t size = std::size_t{64} << 20;
    void* reserved = reserve_address_space(size);
    ASSERT_NE(reserved, nullptr);
    release_address_space(reserved, size);
}

// Gives each test a folder of its own under the system's temporary directory and removes it with
// its contents afterwards. The random number makes it unlikely that runs side by side share a
// folder.
class PlatformFiles : public ::testing::Test {
  protected:
    PlatformFiles() {
        std::random_device random;
        folder_ =
            std::filesystem::temp_directory_path() / ("verdict-room-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
    }
    ~PlatformFiles() override { std::filesystem::remove_all(folder_); }

    [[nodiscard]] std::string path(const std::string& name) const {
        return (folder_ / name).string();
    }

    [[nodiscard]] static std::string contents(const std::string& file) {
        // Binary mode keeps line ends as they were written on systems that would translate them.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path folder_;
};

TEST_F(PlatformFiles, OpenedFilesKnowTheirIdentityAndKeepWhatTheyHold) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before it is opened again.
    std::ofstream(path("kept"), std::ios::binary) << "held";
    auto opened = open_for_writing(path("kept"));
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_TRUE(opened->status.regular);
    EXPECT_FALSE(opened->status.identity.shareable);
    // Opening must not empty the file; that is left to truncate_file further down.
    EXPECT_EQ(contents(path("kept")), "held");

    const auto by_path = status_of(path("kept"));
    const auto by_handle = status_of(opened->handle);
    ASSERT_TRUE(by_path && by_handle);
    EXPECT_TRUE(by_path->identity.same_file(by_handle->identity));
    // This file does not exist yet, so opening also creates it. The first file is still open, so
    // the system can't have reused its identity.
    auto other = open_for_writing(path("other"));
    ASSERT_TRUE(other.has_value());
    EXPECT_FALSE(other->status.identity.same_file(opened->status.identity));

    EXPECT_EQ(truncate_file(opened->handle), 0);
    // The write has to begin at the start of the emptied file, as the file must end up holding
    // these bytes alone.
    EXPECT_EQ(write_all(opened->handle, "after"), 0);
    EXPECT_EQ(touch_file(opened->handle), 0);
    close_file(opened->handle);
    close_file(other->handle);
    EXPECT_EQ(contents(path("kept")), "after");

    EXPECT_EQ(status_of(path("missing")), std::nullopt);
    // A missing file is created, but a missing folder is not.
    EXPECT_FALSE(open_for_writing(path("no-folder/file")).has_value());
}

TEST_F(PlatformFiles, RenameReplacesAndRemoveRemoves) {
    std::ofstream(path("from"), std::ios::binary) << "moved";
    std::ofstream(path("to"), std::ios::binary) << "replaced";
    EXPECT_EQ(rename_file(path("from"), path("to")), 0);
    EXPECT_EQ(contents(path("to")), "moved");
    EXPECT_FALSE(std::filesystem::exists(path("from")));

    EXPECT_EQ(remove_file(path("to").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path("to")));
    // Removing a file that is already gone is an error, not a quiet success.
    EXPECT_NE(remove_file(path("to").c_str()), 0);
}

TEST_F(PlatformFiles, RealPathsNameTheSameFileWhateverTheRoute) {
    std::ofstream(path("target"), std::ios::binary) << "x";
    // The folder must exist, because POSIX systems resolve a path through "sub/.." step by step
    // and fail at a missing part.
    std::filesystem::create_directories(folder_ / "sub");
    const auto direct = real_path(path("target"));
    const auto roundabout = real_path((folder_ / "sub" / ".." / "target").string());
    ASSERT_TRUE(direct && roundabout);
    EXPECT_EQ(*direct, *roundabout);
    EXPECT_EQ(real_path(path("missing")), std::nullopt);
}

TEST(PlatformProcess, AMemoryFileGivesBackItsBytes) {
    // The length of 14 keeps the embedded null: 4 letters, a newline, the null, 6 letters and 2
    // line-end bytes. Without it the string would stop after 5 bytes.
    const std::string bytes = std::string("line\n\0binary\r\n", 14) + std::string(70'000, 'y');
    auto file = open_memory_file(bytes);
    ASSERT_TRUE(file.has_value()) << file.error().call;
    // The descriptor has to come back positioned at the first byte, or this read would miss data.
    EXPECT_EQ(read_to_end(file->get()), bytes);
}

// What an inlet holds now, and whether its pipe is still open.
std::pair<std::string, bool> take_all(Inlet& inlet) {
    std::string bytes;
    std::array<char, 4096> chunk{};
    for (;;) {
        const Inlet::Got got = inlet.read_some(chunk);
        // No bytes can mean an empty pipe or an ended one; got.open tells the two apart. With
        // chunks of 4096, a pipe holding 100,000 bytes would need at least 25 reads.
        if (got.bytes == 0) return {bytes, got.open};
        bytes.append(chunk.data(), got.bytes);
    }
}

TEST(PlatformPipeWait, AWaitNamesThePipesWithSomethingAndTheirEnd) {
    Pipe first = pipe_or_fail();
    Pipe second = pipe_or_fail();
    Inlet one(std::move(first.read));
    Inlet two(std::move(second.read));
    const std::array<const Inlet*, 2> both{&one, &two};

    // Nothing has been written, so the wait runs out its 20 ms. That is a normal result with no
    // pipe marked, not an error.
    const auto idle = wait_for_any(both, nullptr, std::chrono::milliseconds(20));
    ASSERT_TRUE(idle.has_value());
    EXPECT_EQ(idle->inlets, 0U);
    // Reading an empty pipe that is still open must return at once instead of blocking.
    EXPECT_EQ(take_all(one), std::pair(std::string(), true));

    ASSERT_EQ(write_all(handle_of_descriptor(second.write.get()), "to the second"), 0);
    const auto some = wait_for_any(both, nullptr, std::nullopt);
    ASSERT_TRUE(some.has_value());
    // The index is the pipe's position in the array that was waited on.
    EXPECT_FALSE(some->readable(0));
    EXPECT_TRUE(some->readable(1));
    EXPECT_EQ(take_all(two), std::pair(std::string("to the second"), true));

    // A writer's last words and its end are both read, then the end alone.
    std::thread writer([&first] {
        EXPECT_EQ(write_all(handle_of_descriptor(first.write.get()), std::string(100'000, 'z')), 0);
        first.write.reset();
    });
    std::string got;
    bool open = true;
    // The text is larger than the pipe's buffer, so it arrives over several rounds. The last bytes
    // and the end may come in the same round, so the bytes are added before the loop ends.
    while (open) {
        const auto ready = wait_for_any(both, nullptr, std::nullopt);
        ASSERT_TRUE(ready.has_value());
        if (!ready->readable(0)) continue;
        auto [bytes, still_open] = take_all(one);
        got += bytes;
        open = still_open;
    }
    writer.join();
    EXPECT_EQ(got, std::string(100'000, 'z'));
    // An ended pipe stays readable, so even a wait of 0 ms names it. The second pipe is drained,
    // but its write end is still open, so it is not named.
    const auto ended = wait_for_any(both, nullptr, std::chrono::milliseconds(0));
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(ended->readable(0));
    EXPECT_FALSE(ended->readable(1));
}

}  // namespace
}  // namespace verdict::platform
