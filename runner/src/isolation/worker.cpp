#include "isolation/worker.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>
#include <span>
#include <unordered_map>

#include "capture/capture.hpp"
#include "env.hpp"
#include "failure/fatal_signal.hpp"
#include "failure/test_state.hpp"
#include "isolation/process.hpp"
#include "isolation/wire.hpp"
#include "platform/stop.hpp"
#include "platform/this_process.hpp"
#include "platform/write.hpp"
#include "run/run.hpp"
#include "run/test_thread.hpp"
#include "run/worker_pool.hpp"

namespace verdict::isolation {
namespace {

constexpr std::uint32_t no_test = std::numeric_limits<std::uint32_t>::max();
constexpr int failure_status = 101;

// Held by whoever writes frames to the events pipe.
std::mutex send_lock;

// Sends whole frames over the events pipe, one writer at a time; a
// supervisor that is gone ends the worker.
void send(std::string_view frames) {
    const std::lock_guard guard(send_lock);
    if (platform::write_all(platform::handle_of_descriptor(events_fd), frames) != 0) ::_exit(1);
}

// The worker's tests, in the order of its assignment; set once, before any
// test runs, for signal handlers.
std::span<const TestDescriptor* const> assigned;

// The place of the test the calling thread runs, or works for as one of its
// verdict::threads; no_test on any other thread.
std::uint32_t place_of_calling_thread() noexcept {
    const std::string_view* name = detail::running_test_name();
    if (name == nullptr) return no_test;
    for (std::size_t place = 0; place < assigned.size(); ++place) {
        if (assigned[place]->name == *name) return static_cast<std::uint32_t>(place);
    }
    return no_test;
}

void send_ended(std::int32_t code) noexcept {
    const std::uint32_t place = place_of_calling_thread();
    if (place == no_test) return;
    char frame[small_frame_size];
    const std::size_t size = encode_small(WireEvent::Kind::Ended, place, code, frame);
    static_cast<void>(platform::write_all(platform::handle_of_descriptor(fate_fd),
                                          std::string_view(frame, size)));
}

// What a test prints goes to the supervisor in pieces of this size, and the
// rest with its result or when the worker is about to end: a frame per
// insertion would cost a system call each.
constexpr std::size_t output_piece = std::size_t{64} << 10;

// One test's output on its way to the supervisor: what is not sent yet.
class Outbox final : public CaptureSpill {
  public:
    explicit Outbox(std::uint32_t place) : place_(place) {}

    void took(std::string_view bytes) override {
        const std::lock_guard guard(lock_);
        pending_.append(bytes);
        if (pending_.size() < output_piece) return;
        WireEvent event;
        event.kind = WireEvent::Kind::Output;
        event.test = place_;
        event.text.swap(pending_);
        std::string frame;
        encode(event, frame);
        send(frame);
        pending_.reserve(output_piece);
    }

    // What is not sent yet, now taken out.
    std::string rest() {
        const std::lock_guard guard(lock_);
        return std::exchange(pending_, {});
    }

    // Sends what is not sent yet, for one who holds the send lock (a signal
    // handler among them); nothing when a thread of the test is adding to it.
    void ship_now() noexcept {
        if (!lock_.try_lock()) return;
        if (!pending_.empty()) {
            char head[small_frame_size];
            const std::size_t size =
                encode_head(WireEvent::Kind::Output, place_, pending_.size(), head);
            std::array<platform::WritePiece, 2> pieces{
                {{head, size}, {pending_.data(), pending_.size()}}};
            static_cast<void>(
                platform::write_all(platform::handle_of_descriptor(events_fd), pieces));
            pending_.clear();
        }
        lock_.unlock();
    }

  private:
    std::mutex lock_;
    std::uint32_t place_;
    std::string pending_;
};

// The outboxes of the tests under way, by place, for a signal handler to
// empty; set once, before any test runs.
std::span<std::atomic<Outbox*>> open_outboxes;

// Sends the output every test under way holds back; the caller holds the
// send lock.
void ship_held_output_locked() noexcept {
    for (std::atomic<Outbox*>& outbox : open_outboxes) {
        if (Outbox* open = outbox.load()) open->ship_now();
    }
}

// The same from a signal handler: skipped when a thread was sending.
void ship_held_output() noexcept {
    if (!send_lock.try_lock()) return;
    ship_held_output_locked();
    send_lock.unlock();
}

// Runs on a thread of its own: it may wait for a thread that is sending.
void on_output_request() {
    const std::lock_guard guard(send_lock);
    ship_held_output_locked();
    char frame[small_frame_size];
    const std::size_t size =
        encode_small(WireEvent::Kind::Output, WireEvent::all_shipped, 0, frame);
    if (platform::write_all(platform::handle_of_descriptor(events_fd),
                            std::string_view(frame, size)) != 0)
        ::_exit(1);
}

// The events pipe as the worker was given it. Plain, for signal handlers.
struct stat wire {};

// A test that closed or replaced the events pipe leaves the supervisor
// deaf: it must not charge what the worker does next to the test it saw last.
void end_if_cut_off() noexcept {
    struct stat now {};
    if (::fstat(events_fd, &now) != 0 || now.st_dev != wire.st_dev || now.st_ino != wire.st_ino)
        ::_exit(cut_off_status);
}

bool on_fatal_signal(int signal) noexcept {
    end_if_cut_off();
    send_ended(signal);
    ship_held_output();
    return true;
}

// An exit would run the program's static destructors under the feet of the
// tests still running beside it: once its test is named, the worker ends here.
[[noreturn]] void end_by(std::int32_t code) noexcept {
    end_if_cut_off();
    send_ended(code);
    ship_held_output();
    flush_standard_output();
    ::_exit(failure_status);
}

void on_exit() {
    end_by(WireEvent::called_exit);
}

void on_quick_exit() {
    end_by(WireEvent::called_quick_exit);
}

// The result of a test, with the part of its output not sent yet.
WireEvent finished_event(std::uint32_t place, TestResult result, Outbox& outbox) {
    WireEvent finished;
    finished.kind = WireEvent::Kind::Finished;
    finished.test = place;
    finished.outcome = std::move(result.outcome);
    if (result.exec_time) finished.exec_ns = result.exec_time->count();
    if (result.duration) finished.duration_ns = result.duration->count();
    finished.failure = std::move(result.failure);
    finished.text = outbox.rest();
    return finished;
}

// The worker's side of the run: the pool runs its assignment as the run in
// process runs its tests, and each step goes over the wire. The frame of a
// finished test leaves with that of the next one's start: one write per test.
class WorkerSteps final : public RunSteps {
  public:
    WorkerSteps(const Options& options, std::vector<const TestDescriptor*> tests)
        : options_(options), tests_(std::move(tests)), outboxes_(tests_.size()) {
        open_outboxes = outboxes_;
        assigned = tests_;
    }

    std::optional<Job> next() override {
        while (next_ < tests_.size()) {
            const auto place = static_cast<std::uint32_t>(next_++);
            const TestDescriptor& test = *tests_[place];
            WireEvent started;
            started.test = place;
            encode(started, frames_);
            Outbox& outbox = boxes_.emplace_back(place);
            if (ignored_by_run(options_, test)) {
                encode(finished_event(
                           place, {&test, {OutcomeKind::Ignored}, std::nullopt, {}, std::nullopt},
                           outbox),
                       frames_);
                continue;
            }
            outboxes_[place].store(&outbox);
            send_frames();
            return Job{place, &test, &outbox};
        }
        send_frames();
        return std::nullopt;
    }

    bool record(std::size_t index, TestResult result) override {
        const auto place = static_cast<std::uint32_t>(index);
        outboxes_[place].store(nullptr);
        // What it printed through C stdio stands before its result.
        platform::flush_pending_stdio();
        encode(finished_event(place, std::move(result), boxes_[place]), frames_);
        // With no test left to start, no frame would carry it soon.
        if (next_ >= tests_.size()) send_frames();
        // The supervisor decides whether the run stops.
        return true;
    }

    // The supervisor warns of long tests.
    [[nodiscard]] std::optional<Clock::time_point> next_warning() const override {
        return std::nullopt;
    }
    void warn_overdue() override {}

    // What no next step carried.
    void send_frames() {
        if (frames_.empty()) return;
        send(frames_);
        frames_.clear();
    }

  private:
    const Options& options_;
    std::vector<const TestDescriptor*> tests_;
    std::vector<std::atomic<Outbox*>> outboxes_;
    // Guarded by the pool, as every step is.
    std::size_t next_ = 0;
    std::deque<Outbox> boxes_;  // by place, each for as long as the worker lives
    std::string frames_;
};

std::vector<const TestDescriptor*> resolve(const std::vector<std::string>& names,
                                           const std::vector<TestDescriptor>& tests) {
    // Tests mostly come in the order of the list: the one after the last
    // found is looked at first, and the table is built only on a miss.
    std::unordered_map<std::string_view, const TestDescriptor*> by_name;
    const auto look_up = [&](std::string_view name) -> const TestDescriptor* {
        if (by_name.empty()) {
            by_name.reserve(tests.size());
            for (const TestDescriptor& test : tests) by_name.emplace(test.name, &test);
        }
        const auto found = by_name.find(name);
        return found == by_name.end() ? nullptr : found->second;
    };
    std::vector<const TestDescriptor*> resolved;
    resolved.reserve(names.size());
    std::size_t next = 0;
    for (const std::string& name : names) {
        const TestDescriptor* found =
            next < tests.size() && tests[next].name == name ? &tests[next] : look_up(name);
        if (found == nullptr) {
            const std::string line = "error: the worker has no test `" + name + "`\n";
            static_cast<void>(platform::write_all(platform::standard_error(), line));
            ::_exit(1);
        }
        next = static_cast<std::size_t>(found - tests.data()) + 1;
        resolved.push_back(found);
    }
    return resolved;
}

}  // namespace

void run_if_worker(const Options& options, const std::vector<TestDescriptor>& tests) {
    const char* marker = std::getenv(worker_setting);
    if (marker == nullptr) return;
    const auto supervisor = static_cast<pid_t>(std::strtol(marker, nullptr, 10));
    // The tests see the environment the user gave the run.
    platform::unset_environment(worker_setting);
    die_with_parent(supervisor);
    const std::optional<Assignment> assignment = parse_assignment(read_to_end(assignment_fd));
    ::close(assignment_fd);
    if (!assignment) ::_exit(1);
    // Programs the tests start get none of the worker's pipes.
    for (const int fd : {events_fd, fate_fd, requests_fd}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fstat(events_fd, &wire);

    WorkerSteps steps(options, resolve(assignment->names, tests));
    observe_fatal_signals(on_fatal_signal);
    platform::answer_requests(platform::UniqueFd(requests_fd), on_output_request);
    std::atexit(on_exit);
    std::at_quick_exit(on_quick_exit);
    {
        WorkerPool pool(flags_of(options), steps, nullptr);
        // A worker never stops early: only its supervisor knows when to.
        static_cast<void>(pool.run(assignment->threads));
    }
    steps.send_frames();
    end_if_cut_off();
    flush_standard_output();
    WireEvent strays;
    strays.kind = WireEvent::Kind::Strays;
    strays.code = static_cast<std::int32_t>(stray_failure_count());
    std::string frame;
    encode(strays, frame);
    send(frame);
    ::_exit(0);
}

}  // namespace verdict::isolation
