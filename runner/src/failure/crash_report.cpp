/*
 * Gathers failures while a run goes on and writes them to standard error when it is cut short. The
 * recording side may allocate: it copies a failure's output into a node, then publishes the node
 * at the head of an atomic linked list. The reporting side walks that list and the running tests,
 * building its text from pieces in fixed arrays on the stack, so it needs no heap and takes no
 * lock here.
 */
#include "failure/crash_report.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "failure/running_tests.hpp"
#include "output/held_output.hpp"
#include "platform/file.hpp"
#include "platform/write.hpp"

namespace verdict {
namespace {

// A failed test's output as a crash shows it; never changed once linked.
struct Kept {
    std::string test;
    std::string output;
    // The failure kept just before this one; null for the oldest.
    const Kept* next = nullptr;
};

// 64 KiB a test and 8 MiB a run, so at least 128 failures fit.
constexpr std::size_t kept_per_test = std::size_t{64} << 10;
constexpr std::size_t kept_in_all = std::size_t{8} << 20;

// The newest kept failure; the thread recording a result adds (one at a
// time), handlers read.
std::atomic<const Kept*> newest_kept{nullptr};
// Set once a failure was past the bound and is not shown.
std::atomic<bool> some_not_kept{false};
// Output bytes only, names not counted. Not atomic, as the reporting side never reads it.
std::size_t kept_bytes = 0;

// Made before main, so it is destroyed only after the exit hooks read it.
std::vector<std::unique_ptr<Kept>> owned_kept;

std::atomic<const char*> file_to_remove{nullptr};

// A failed write is ignored: the report has nowhere else to go.
void write_pieces(std::span<platform::WritePiece> pieces) noexcept {
    static_cast<void>(platform::write_all(platform::standard_error(), pieces));
}

// Holds a view without copying, so the text must outlive the write. The cast only fits the piece's
// pointer type.
platform::WritePiece piece(std::string_view text) noexcept {
    return {const_cast<char*>(text.data()), text.size()};
}

void write_header(std::string_view label) noexcept {
    std::array<platform::WritePiece, 3> pieces{piece("\n"), piece(label), piece(":\n")};
    write_pieces(pieces);
}

void write_output_of(std::string_view test, const OutputBuffer& output) noexcept {
    std::array<platform::WritePiece, 3> head{piece("\n---- "), piece(test),
                                             piece(" stdout ----\n")};
    write_pieces(head);
    output.for_each_chunk([](std::string_view chunk) {
        static_cast<void>(platform::write_all(platform::standard_error(), chunk));
    });
    static_cast<void>(platform::write_all(platform::standard_error(), "\n"));
}

struct Naming {
    std::string_view own;
    std::string_view others;
    std::string_view event;
    // Lines written so far; zero at the end leads to the line saying no test was running.
    std::size_t named = 0;
};

void name_one(const RunningView& running, void* context) {
    auto& naming = *static_cast<Naming*>(context);
    // A test's worker names the test only when the signal is its own.
    if (running.worker && !running.own) return;
    std::array<platform::WritePiece, 5> pieces{piece("error: test `"), piece(running.test),
                                               piece(running.own ? naming.own : naming.others),
                                               piece(naming.event), piece("\n")};
    write_pieces(pieces);
    ++naming.named;
}

void name_running_tests(Naming& naming) noexcept {
    for_each_running(name_one, &naming);
    if (const std::size_t unnamed = unnamed_running_tests(); unnamed != 0) {
        write_error_line("more tests were running, which memory was too short to name, at ",
                         naming.event);
    }
    if (naming.named == 0 && unnamed_running_tests() == 0) {
        write_error_line("no test was running at ", naming.event);
    }
}

void write_kept_failures() noexcept {
    const Kept* kept = newest_kept.load(std::memory_order_acquire);
    if (kept == nullptr) return;
    // Newest first in the list; shown oldest first, as they failed.
    std::array<const Kept*, 64> recent{};
    std::size_t count = 0;
    // Stops at 64 entries or the end of the list. With 70 kept, `kept` still points at the 65th
    // newest, so the header says that only the latest are shown; with exactly 64 it ends null and
    // the list counts as whole.
    for (; kept != nullptr && count < recent.size(); kept = kept->next) recent[count++] = kept;
    const bool all = kept == nullptr && !some_not_kept.load(std::memory_order_relaxed);
    write_header(all ? "failures so far" : "failures so far (the latest that were kept)");
    while (count > 0) {
        const Kept& failure = *recent[--count];
        std::array<platform::WritePiece, 5> pieces{piece("\n---- "), piece(failure.test),
                                                   piece(" stdout ----\n"), piece(failure.output),
                                                   piece("\n")};
        write_pieces(pieces);
    }
}

void show_output(const RunningView& running, void* context) {
    if (running.worker || running.output == nullptr || running.output->empty()) return;
    // The caller's flag, shared by the calls of one walk: the header comes once, and only if some
    // test has output.
    auto& any = *static_cast<bool*>(context);
    if (!any) write_header("output of the running tests so far");
    any = true;
    write_output_of(running.test, *running.output);
}

}  // namespace

void keep_failure_for_crash(std::string_view test, const OutputBuffer& output) noexcept {
    // Nothing to show, so this does not count as a failure left out.
    if (output.empty()) return;
    const std::size_t size = std::min(output.size(), kept_per_test);
    // A refusal does not close the store: with 8388000 bytes kept, 1000 more are refused, yet a
    // later 500 still fit under 8388608.
    if (kept_bytes + size > kept_in_all) {
        some_not_kept.store(true, std::memory_order_relaxed);
        return;
    }
    try {
        auto kept = std::make_unique<Kept>();
        kept->test = test;
        kept->output.reserve(size);
        // Skips the front so that the end of the output survives. For 70000 bytes skip is 4464: a
        // first chunk of 4096 would be dropped whole and the next would lose 368.
        std::size_t skip = output.size() - size;
        output.for_each_chunk([&](std::string_view chunk) {
            const std::size_t dropped = std::min(skip, chunk.size());
            skip -= dropped;
            kept->output.append(chunk.substr(dropped));
        });
        kept->next = newest_kept.load(std::memory_order_relaxed);
        // Owned before it is published: if this throws, the list and kept_bytes are unchanged.
        // Growth moves the pointers, not the nodes, so links already published stay valid.
        owned_kept.push_back(std::move(kept));
        kept_bytes += size;
        // Release pairs with the acquire load in write_kept_failures, so a handler that sees the
        // node sees it filled in.
        newest_kept.store(owned_kept.back().get(), std::memory_order_release);
    } catch (const std::bad_alloc&) {
        some_not_kept.store(true, std::memory_order_relaxed);
    }
}

void remove_at_crash(const char* path) noexcept {
    file_to_remove.store(path, std::memory_order_release);
}

void write_error_line(std::string_view text, std::string_view more) noexcept {
    std::array<platform::WritePiece, 4> pieces{piece("error: "), piece(text), piece(more),
                                               piece("\n")};
    write_pieces(pieces);
}

void write_crash_report(std::string_view own, std::string_view others,
                        std::string_view event) noexcept {
    // The exchange gives the path to one caller only; a second report finds null and removes
    // nothing.
    if (const char* path = file_to_remove.exchange(nullptr, std::memory_order_acq_rel)) {
        static_cast<void>(platform::remove_file(path));
    }
    // The name line of the running test, when it was held back.
    release_held_output_at_crash();
    Naming naming{own, others, event};
    name_running_tests(naming);
    write_kept_failures();
    bool any_output = false;
    for_each_running(show_output, &any_output);
}

}  // namespace verdict
