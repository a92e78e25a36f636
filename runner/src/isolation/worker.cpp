#include "isolation/worker.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>

#include "capture/capture.hpp"
#include "env.hpp"
#include "failure/fatal_signal.hpp"
#include "failure/test_state.hpp"
#include "failure/thread_name.hpp"
#include "isolation/process.hpp"
#include "isolation/wire.hpp"
#include "platform/file.hpp"
#include "platform/stop.hpp"
#include "platform/this_process.hpp"
#include "platform/write.hpp"
#include "run/test_thread.hpp"

namespace verdict::isolation {
namespace {

constexpr std::uint32_t no_test = std::numeric_limits<std::uint32_t>::max();
constexpr int failure_status = 101;

// The place in the assignment of the test this thread runs. Plain, so that
// a signal handler can read it.
thread_local std::uint32_t running = no_test;

// The pipes the worker writes to, as it was given them; set once, before
// any test runs. Plain, so that a signal handler can read them.
platform::NativeHandle events_pipe{-1};
platform::NativeHandle fate_pipe{-1};

// Held by whoever writes frames to the events pipe.
std::mutex send_lock;

// Sends whole frames over the events pipe, one writer at a time; a
// supervisor that is gone ends the worker.
void send(std::string_view frames) {
    const std::lock_guard guard(send_lock);
    if (platform::write_all(events_pipe, frames) != 0) platform::exit_now(1);
}

// The worker's tests, in the order of its assignment; set once, before any
// test runs, for signal handlers.
std::span<const TestDescriptor* const> assigned;

// The place of the test the calling thread runs, or works for as one of its
// verdict::threads; no_test on any other thread.
std::uint32_t place_of_calling_thread() noexcept {
    if (running != no_test) return running;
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
    static_cast<void>(platform::write_all(fate_pipe, std::string_view(frame, size)));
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
            static_cast<void>(platform::write_all(events_pipe, pieces));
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
    if (platform::write_all(events_pipe, std::string_view(frame, size)) != 0) platform::exit_now(1);
}

// The events pipe as the worker was given it. Plain, for signal handlers.
platform::FileIdentity wire;

// A test that closed or replaced the events pipe leaves the supervisor
// deaf: it must not charge what the worker does next to the test it saw last.
void end_if_cut_off() noexcept {
    const std::optional<platform::FileStatus> now = platform::status_of(events_pipe);
    if (!now || !now->identity.same_file(wire)) platform::exit_now(cut_off_status);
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
    platform::exit_now(failure_status);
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
    finished.text = outbox.rest();
    return finished;
}

class Worker {
  public:
    Worker(const Options& options, std::vector<const TestDescriptor*> tests)
        : options_(options),
          flags_(flags_of(options)),
          tests_(std::move(tests)),
          outboxes_(tests_.size()) {
        open_outboxes = outboxes_;
        assigned = tests_;
    }

    // Runs every test on `threads` threads of its own and returns once each
    // has its result out. A thread whose test is given up ends where it
    // stands, so none is joined: another takes its place.
    void run(std::size_t threads) {
        for (std::size_t i = 0; i < threads; ++i) start_thread();
        for (std::size_t out = finished_.load(); out < tests_.size(); out = finished_.load()) {
            finished_.wait(out);
        }
    }

  private:
    // The result of a test whose thread a failed check gave up.
    class GiveUp final : public ResultSink {
      public:
        GiveUp(Worker& worker, std::uint32_t place, Outbox& outbox)
            : worker_(worker), place_(place), outbox_(outbox) {}
        void deliver(TestResult result) noexcept override {
            running = no_test;
            worker_.outboxes_[place_].store(nullptr);
            try {
                std::string frame;
                encode(finished_event(place_, std::move(result), outbox_), frame);
                send(frame);
                worker_.start_thread();
            } catch (...) {
                // Without memory or threads the worker cannot go on; its
                // supervisor sees it end with this test running.
                platform::exit_now(1);
            }
            worker_.count_finished(1);
        }

      private:
        Worker& worker_;
        std::uint32_t place_;
        Outbox& outbox_;
    };

    void start_thread() {
        std::thread([this] { work(); }).detach();
    }

    // Wakes the waiting main thread only once the last result is out: a
    // wake-up per test would cost more than a short test.
    void count_finished(std::size_t count) {
        if (finished_.fetch_add(count) + count >= tests_.size()) finished_.notify_one();
    }

    // Takes tests in order until none is left. The frame of a finished test
    // goes out with that of the next one's start: one write per test.
    void work() {
        std::string frames;
        std::size_t held = 0;
        for (;;) {
            const std::size_t next = next_.fetch_add(1, std::memory_order_relaxed);
            if (next >= tests_.size()) break;
            WireEvent started;
            started.test = static_cast<std::uint32_t>(next);
            encode(started, frames);
            send(frames);
            frames.clear();
            count_finished(std::exchange(held, 0));
            encode(finish(static_cast<std::uint32_t>(next)), frames);
            held = 1;
        }
        if (!frames.empty()) send(frames);
        count_finished(held);
    }

    WireEvent finish(std::uint32_t place) {
        const TestDescriptor& test = *tests_[place];
        Outbox outbox(place);
        if (test.ignore || (!options_.run_tests && !is_benchmark(test.body))) {
            return finished_event(
                place, {&test, {OutcomeKind::Ignored}, std::nullopt, {}, std::nullopt}, outbox);
        }
        // Named as the in-process run names its test threads.
        set_current_thread_name(test.name);
        running = place;
        GiveUp give_up(*this, place, outbox);
        outboxes_[place].store(&outbox);
        TestResult result = run_test(test, flags_, &give_up, &outbox);
        outboxes_[place].store(nullptr);
        running = no_test;
        // What it printed through C stdio stands before its result.
        platform::flush_pending_stdio();
        return finished_event(place, std::move(result), outbox);
    }

    const Options& options_;
    RunFlags flags_;
    std::vector<const TestDescriptor*> tests_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> finished_{0};
    std::vector<std::atomic<Outbox*>> outboxes_;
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
            platform::exit_now(1);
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
    const platform::ProcessId supervisor = std::strtoll(marker, nullptr, 10);
    // The tests see the environment the user gave the run.
    platform::unset_environment(worker_setting);
    die_with_parent(supervisor);
    std::optional<Assignment> assignment;
    {
        const UniqueFd given = platform::take_given(assignment_fd);
        assignment = parse_assignment(read_to_end(given.get()));
    }
    if (!assignment) platform::exit_now(1);
    UniqueFd events = platform::take_given(events_fd);
    UniqueFd fate = platform::take_given(fate_fd);
    UniqueFd requests = platform::take_given(requests_fd);
    // Programs the tests start get none of the worker's pipes.
    for (const UniqueFd* pipe : {&events, &fate, &requests})
        platform::keep_from_children(pipe->get());
    events_pipe = platform::handle_of_descriptor(events.get());
    fate_pipe = platform::handle_of_descriptor(fate.get());
    if (const std::optional<platform::FileStatus> given = platform::status_of(events_pipe))
        wire = given->identity;

    Worker worker(options, resolve(assignment->names, tests));
    observe_fatal_signals(on_fatal_signal);
    platform::answer_requests(std::move(requests), on_output_request);
    std::atexit(on_exit);
    std::at_quick_exit(on_quick_exit);
    worker.run(assignment->threads);
    end_if_cut_off();
    flush_standard_output();
    WireEvent strays;
    strays.kind = WireEvent::Kind::Strays;
    strays.code = static_cast<std::int32_t>(stray_failure_count());
    std::string frame;
    encode(strays, frame);
    send(frame);
    platform::exit_now(0);
}

}  // namespace verdict::isolation
