#include "isolation/worker.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "capture/capture.hpp"
#include "env.hpp"
#include "failure/fatal_signal.hpp"
#include "failure/test_state.hpp"
#include "failure/thread_name.hpp"
#include "isolation/process.hpp"
#include "isolation/wire.hpp"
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

// Sends whole frames over the events pipe, one writer at a time; a
// supervisor that is gone ends the worker.
void send(std::string_view frames) {
    static std::mutex lock;
    const std::lock_guard guard(lock);
    if (platform::write_all(platform::handle_of_descriptor(events_fd), frames) != 0) ::_exit(1);
}

void send_ended(std::int32_t code) noexcept {
    if (running == no_test) return;
    char frame[small_frame_size];
    const std::size_t size = encode_small(WireEvent::Kind::Ended, running, code, frame);
    static_cast<void>(platform::write_all(platform::handle_of_descriptor(fate_fd),
                                          std::string_view(frame, size)));
}

bool on_fatal_signal(int signal) noexcept {
    send_ended(signal);
    return true;
}

// An exit would run the program's static destructors under the feet of the
// tests still running beside it: once its test is named, the worker ends here.
[[noreturn]] void end_by(std::int32_t code) noexcept {
    send_ended(code);
    flush_standard_output();
    ::_exit(failure_status);
}

void on_exit() {
    end_by(WireEvent::called_exit);
}

void on_quick_exit() {
    end_by(WireEvent::called_quick_exit);
}

void stream_output(std::string_view bytes) {
    if (running == no_test) return;
    WireEvent event;
    event.kind = WireEvent::Kind::Output;
    event.test = running;
    event.text = bytes;
    std::string frame;
    encode(event, frame);
    send(frame);
}

WireEvent finished_event(std::uint32_t place, TestResult result) {
    WireEvent finished;
    finished.kind = WireEvent::Kind::Finished;
    finished.test = place;
    finished.outcome = std::move(result.outcome);
    if (result.exec_time) finished.exec_ns = result.exec_time->count();
    if (result.duration) finished.duration_ns = result.duration->count();
    finished.text = result.output.str();
    return finished;
}

class Worker {
  public:
    Worker(const Options& options, std::vector<const TestDescriptor*> tests)
        : options_(options), flags_(flags_of(options)), tests_(std::move(tests)) {}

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
        GiveUp(Worker& worker, std::uint32_t place) : worker_(worker), place_(place) {}
        void deliver(TestResult result) noexcept override {
            running = no_test;
            try {
                std::string frame;
                encode(finished_event(place_, std::move(result)), frame);
                send(frame);
                worker_.start_thread();
            } catch (...) {
                // Without memory or threads the worker cannot go on; its
                // supervisor sees it end with this test running.
                ::_exit(1);
            }
            worker_.count_finished(1);
        }

      private:
        Worker& worker_;
        std::uint32_t place_;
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
        if (test.ignore || (!options_.run_tests && !is_benchmark(test.body))) {
            return finished_event(place,
                                  {&test, {OutcomeKind::Ignored}, std::nullopt, {}, std::nullopt});
        }
        // Named as the in-process run names its test threads.
        set_current_thread_name(test.name);
        running = place;
        GiveUp give_up(*this, place);
        TestResult result = run_test(test, flags_, &give_up);
        running = no_test;
        // What it printed through C stdio stands before its result.
        platform::flush_pending_stdio();
        return finished_event(place, std::move(result));
    }

    const Options& options_;
    RunFlags flags_;
    std::vector<const TestDescriptor*> tests_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> finished_{0};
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
    for (const int fd : {events_fd, fate_fd}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);

    Worker worker(options, resolve(assignment->names, tests));
    observe_fatal_signals(on_fatal_signal);
    tap_captured_output(stream_output);
    std::atexit(on_exit);
    std::at_quick_exit(on_quick_exit);
    worker.run(assignment->threads);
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
