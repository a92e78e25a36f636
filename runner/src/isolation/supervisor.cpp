#include "isolation/supervisor.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

#include "capture/capture.hpp"
#include "failure/test_state.hpp"
#include "isolation/interrupt.hpp"
#include "isolation/process.hpp"
#include "isolation/wire.hpp"
#include "isolation/worker.hpp"
#include "platform/write.hpp"
#include "run/slow_tests.hpp"

namespace verdict::isolation {
namespace {

using Clock = std::chrono::steady_clock;

// A worker process, with the supervisor's ends of its pipes and a pidfd
// that turns readable when it ends. Killed if still running when it goes.
class WorkerProcess {
  public:
    WorkerProcess(const Assignment& assignment, const GroupGuard& guard) : guard_(guard) {
        const UniqueFd tests = memory_file(serialise(assignment));
        Pipe events = make_pipe();
        // Room for several pieces of output, so the worker seldom waits here.
        platform::widen_pipe(events.read.get(), std::size_t{1} << 20);
        Pipe fate = make_pipe();
        Pipe requests = make_pipe();
        const Launch launch{{std::string(worker_setting) + "=" + std::to_string(::getpid())},
                            {{tests.get(), assignment_fd},
                             {events.write.get(), events_fd},
                             {fate.write.get(), fate_fd},
                             {requests.read.get(), requests_fd}},
                            false,
                            true};
        pid_ = static_cast<pid_t>(launch_self(launch));
        events_ = std::move(events.read);
        fate_ = std::move(fate.read);
        requests_ = std::move(requests.write);
        ::fcntl(events_.get(), F_SETFL, O_NONBLOCK);
        ::fcntl(fate_.get(), F_SETFL, O_NONBLOCK);
        ::fcntl(requests_.get(), F_SETFL, O_NONBLOCK);
        ended_ = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
        guard_.watch(pid_);
    }
    ~WorkerProcess() {
        if (pid_ <= 0) return;
        kill();
        static_cast<void>(finish());
    }
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    [[nodiscard]] int events() const { return events_.get(); }
    [[nodiscard]] int fate() const { return fate_.get(); }
    // Readable once the worker ended; -1 where the system has no pidfd.
    [[nodiscard]] int ended() const { return ended_.get(); }

    // Ends the worker and every process it started that is still in its group.
    void kill() const { ::kill(-pid_, SIGKILL); }

    // Asks the worker for the output its tests hold back.
    void ask_for_output() const { platform::send_request(requests_.get()); }

    // The signal that stopped the worker, if it is stopped.
    [[nodiscard]] std::optional<int> stop_signal() const {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid != pid_ || info.si_code != CLD_STOPPED)
            return std::nullopt;
        return info.si_status;
    }

    // Whether the worker lives on without its end of the events pipe, once
    // that pipe ended: it holds something else there, or it neither ends
    // nor holds the pipe after a grace a dying process never needs.
    [[nodiscard]] bool cut_off() const {
        struct stat ours {};
        struct stat theirs {};
        const std::string path =
            "/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(events_fd);
        if (::fstat(events_.get(), &ours) == 0 && ::stat(path.c_str(), &theirs) == 0)
            return ours.st_dev != theirs.st_dev || ours.st_ino != theirs.st_ino;
        pollfd end{ended_.get(), POLLIN, 0};
        while (::poll(&end, 1, cut_off_grace_ms) < 0 && errno == EINTR) {
        }
        return end.revents == 0;
    }

    // Waits for the worker to end; its status as waitpid gives it. What it
    // started and left running goes with it: until it is reaped, its group
    // id cannot be anyone else's.
    int finish() {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 &&
               errno == EINTR) {
        }
        kill();
        guard_.watch(0);
        const int status = wait_for(pid_);
        pid_ = -1;
        return status;
    }

  private:
    static constexpr int cut_off_grace_ms = 1000;

    const GroupGuard& guard_;
    pid_t pid_ = -1;
    UniqueFd events_;
    UniqueFd fate_;
    UniqueFd requests_;
    UniqueFd ended_;
};

// "signal 11 (SIGSEGV, Segmentation fault)".
std::string signal_text(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    const char* description = ::sigdescr_np(signal);
    std::string text = "signal " + std::to_string(signal);
    if (abbreviation != nullptr) {
        text += " (SIG";
        text += abbreviation;
        if (description != nullptr) {
            text += ", ";
            text += description;
        }
        text += ')';
    }
    return text;
}

// "signal 11 (SIGSEGV, Segmentation fault)" or "exit status 3".
std::string how_it_ended(int status) {
    if (WIFSIGNALED(status)) return signal_text(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

std::string signal_name(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation == nullptr ? std::to_string(signal) : std::string("SIG") + abbreviation;
}

// Reads what `fd` holds now into `reader`; false at its end.
bool read_available(int fd, FrameReader& reader) {
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            reader.feed(std::string_view(chunk, static_cast<std::size_t>(got)));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && errno == EAGAIN;
    }
}

// A test of the run waiting for a worker; `note` says why it runs again.
struct Pending {
    std::size_t test;
    std::string note;
};

// A test a worker has started.
struct Flight {
    std::uint32_t place;  // in the worker's assignment
    std::size_t test;
    Clock::time_point started;
    OutputBuffer output;
};

// How a worker's turn ended.
struct Turn {
    std::vector<Flight> flying;  // started, never finished
    std::vector<bool> finished;
    std::optional<std::uint32_t> ended_by;  // named by the worker's last words
    std::int32_t ended_code = 0;
    std::optional<std::uint32_t> timed_out;
    std::optional<int> stopped_by;  // the signal that stopped the worker
    bool cut_off = false;           // its events could no longer be read
    bool last_word = false;         // it said it was done
    bool shipped = false;           // it sent all it held back, when asked
    int status = 0;
    bool stop = false;  // fail-fast, or an interrupt
};

class Supervisor {
  public:
    Supervisor(const RunSetup& setup, std::vector<TestDescriptor> tests,
               const std::optional<TestTimeout>& timeout, const InterruptCatcher& interrupt)
        : setup_(setup),
          tests_(std::move(tests)),
          timeout_(timeout),
          announced_(tests_.size(), false),
          interrupt_(interrupt) {}
    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;

    // Runs tests_[first, last) with up to `threads` at once; false when
    // the run must stop early.
    bool run_range(std::size_t first, std::size_t last, std::size_t threads) {
        std::deque<Pending> queue;
        for (std::size_t i = first; i < last; ++i) queue.push_back({i, {}});
        std::deque<Pending> suspects;
        while (!queue.empty() || !suspects.empty()) {
            std::vector<Pending> batch;
            if (suspects.empty()) {
                batch.assign(std::make_move_iterator(queue.begin()),
                             std::make_move_iterator(queue.end()));
                queue.clear();
            } else {
                batch.push_back(std::move(suspects.front()));
                suspects.pop_front();
            }
            const std::size_t width = suspects.empty() && batch.size() > 1 ? threads : 1;
            Turn turn = run_turn(batch, width);
            if (turn.stop) return false;
            if (settle(batch, turn, queue, suspects)) return false;
        }
        return true;
    }

    RunSummary& summary() { return summary_; }
    [[nodiscard]] int interrupted() const { return interrupt_.caught(); }

  private:
    Turn run_turn(const std::vector<Pending>& batch, std::size_t threads) {
        Assignment assignment{threads, {}};
        assignment.names.reserve(batch.size());
        for (const Pending& pending : batch)
            assignment.names.emplace_back(tests_[pending.test].name);
        WorkerProcess worker(assignment, guard_);
        slow_ = SlowTests(setup_.slow_warning_after, threads);
        Turn turn;
        turn.finished.assign(batch.size(), false);
        FrameReader events;
        FrameReader fate;
        bool open = true;
        while (open) {
            const Ready ready = wait(worker, turn);
            if (interrupted() != 0) {
                gather_output(worker, batch, events, turn);
                worker.kill();
                turn.stop = true;
                break;
            }
            if (ready.events) open = read_available(worker.events(), events);
            if (ready.fate) static_cast<void>(read_available(worker.fate(), fate));
            // Once it ended, whatever it wrote is in the pipes: read after the wait.
            if (ready.ended) open = false;
            if (!handle_events(batch, events, turn)) {
                worker.kill();
                turn.stop = true;
                break;
            }
            take_fate(fate, turn);
            if (ready.woken) notice_stop(worker, turn);
            if (!ended_early(turn) && (events.broken() || (!open && !ready.ended &&
                                                           !turn.last_word && worker.cut_off()))) {
                turn.cut_off = true;
                worker.kill();
            }
            if (enforce_timeout(turn)) {
                gather_output(worker, batch, events, turn);
                worker.kill();
                if (turn.stop) break;
            }
        }
        turn.status = worker.finish();
        if (turn.stop) {
            if (interrupted() != 0) charge_interrupted(batch, turn);
            return turn;
        }
        // Every byte the worker wrote is in the pipes once it is gone.
        static_cast<void>(read_available(worker.events(), events));
        static_cast<void>(read_available(worker.fate(), fate));
        if (!handle_events(batch, events, turn)) turn.stop = true;
        take_fate(fate, turn);
        if (!turn.last_word && WIFEXITED(turn.status) && WEXITSTATUS(turn.status) == cut_off_status)
            turn.cut_off = true;
        return turn;
    }

    // Before a worker is ended, what its tests printed and it holds back:
    // asked for, and waited for a moment.
    void gather_output(const WorkerProcess& worker, const std::vector<Pending>& batch,
                       FrameReader& events, Turn& turn) {
        worker.ask_for_output();
        const auto deadline = Clock::now() + std::chrono::milliseconds(500);
        bool open = true;
        while (open && !turn.shipped && !events.broken()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            pollfd ready{worker.events(), POLLIN, 0};
            const int got = ::poll(&ready, 1, static_cast<int>(left));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            open = read_available(worker.events(), events);
            if (!handle_events(batch, events, turn)) turn.stop = true;
        }
    }

    // A stopped worker would hold its tests until the timeout, if any: it is
    // ended, and what it was running is charged as its stop says.
    void notice_stop(const WorkerProcess& worker, Turn& turn) const {
        interrupt_.drain();
        if (ended_early(turn)) return;
        turn.stopped_by = worker.stop_signal();
        if (turn.stopped_by) worker.kill();
    }

    // Whether the supervisor ended the worker before its tests were done.
    static bool ended_early(const Turn& turn) {
        return turn.timed_out || turn.stopped_by || turn.cut_off;
    }

    static void take_fate(FrameReader& fate, Turn& turn) {
        while (std::optional<WireEvent> note = fate.next()) {
            if (note->kind != WireEvent::Kind::Ended || turn.ended_by) continue;
            turn.ended_by = note->test;
            turn.ended_code = note->code;
        }
    }

    // Which of the worker's pipes and its end are ready after a wait.
    struct Ready {
        bool events = false;
        bool fate = false;
        bool ended = false;
        bool woken = false;  // by a signal: an interrupt, or a child that stopped or ended
    };

    // Waits for the worker, an interrupt or the next deadline.
    Ready wait(const WorkerProcess& worker, Turn& turn) {
        std::array<pollfd, 4> fds{{{worker.events(), POLLIN, 0},
                                   {worker.fate(), POLLIN, 0},
                                   {worker.ended(), POLLIN, 0},
                                   {interrupt_.fd(), POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), next_deadline_ms(turn)) < 0) return {};
        slow_.warn_overdue(Clock::now(),
                           [this](std::size_t test) { setup_.listener->timeout(tests_[test]); });
        return {fds[0].revents != 0, fds[1].revents != 0, fds[2].revents != 0, fds[3].revents != 0};
    }

    int next_deadline_ms(const Turn& turn) const {
        std::optional<Clock::time_point> next = slow_.next_due();
        const auto consider = [&next](Clock::time_point at) {
            if (!next || at < *next) next = at;
        };
        for (const Flight& flight : turn.flying) {
            if (timeout_ && !ended_early(turn)) consider(flight.started + timeout_->limit);
        }
        if (!next) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
        return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }

    // Marks the first test over the timeout; true when there is one.
    bool enforce_timeout(Turn& turn) {
        if (!timeout_ || ended_early(turn)) return false;
        const auto now = Clock::now();
        for (const Flight& flight : turn.flying) {
            if (now - flight.started >= timeout_->limit) {
                turn.timed_out = flight.place;
                return true;
            }
        }
        return false;
    }

    // Fires the events the worker sent; false when fail-fast stops the run.
    bool handle_events(const std::vector<Pending>& batch, FrameReader& events, Turn& turn) {
        while (std::optional<WireEvent> event = events.next()) {
            if (event->kind == WireEvent::Kind::Output && event->test == WireEvent::all_shipped)
                turn.shipped = true;
            if (event->test >= batch.size()) continue;
            switch (event->kind) {
                case WireEvent::Kind::Started:
                    started(batch, *event, turn);
                    break;
                case WireEvent::Kind::Output:
                    if (Flight* flight = find(turn, event->test))
                        flight->output.append(event->text);
                    break;
                case WireEvent::Kind::Finished:
                    if (!finished(batch, std::move(*event), turn)) return false;
                    break;
                case WireEvent::Kind::Strays:
                    add_stray_failures(static_cast<std::size_t>(std::max(event->code, 0)));
                    turn.last_word = true;
                    break;
                case WireEvent::Kind::Ended:
                    break;
            }
        }
        return true;
    }

    void started(const std::vector<Pending>& batch, const WireEvent& event, Turn& turn) {
        const std::size_t test = batch[event.test].test;
        const auto now = Clock::now();
        turn.flying.push_back({event.test, test, now, {}});
        slow_.started(test, now);
        if (announced_[test]) return;
        announced_[test] = true;
        setup_.listener->test_start(tests_[test]);
    }

    bool finished(const std::vector<Pending>& batch, WireEvent event, Turn& turn) {
        const Pending& pending = batch[event.test];
        OutputBuffer streamed;
        const auto flight = std::find_if(turn.flying.begin(), turn.flying.end(),
                                         [&](const Flight& f) { return f.place == event.test; });
        if (flight != turn.flying.end()) {
            streamed = std::move(flight->output);
            turn.flying.erase(flight);
            slow_.finished(pending.test);
        }
        OutputBuffer output = with_note(pending.note, std::move(streamed));
        output.append(event.text);
        turn.finished[event.test] = true;
        const auto nanoseconds = [](std::optional<std::int64_t> count) {
            return count ? std::optional(std::chrono::nanoseconds(*count)) : std::nullopt;
        };
        return file({&tests_[pending.test], std::move(event.outcome), nanoseconds(event.exec_ns),
                     std::move(output), nanoseconds(event.duration_ns), std::move(event.failure)});
    }

    // Files a result; false when fail-fast stops the run.
    bool file(TestResult result) { return file_result(setup_, summary_, std::move(result)); }

    // Charges the test that ended the worker, sends the tests beside it to a
    // fresh worker and the tests not started to the next one. True when
    // fail-fast stops the run.
    bool settle(const std::vector<Pending>& batch, Turn& turn, std::deque<Pending>& queue,
                std::deque<Pending>& suspects) {
        const std::optional<std::uint32_t> culprit = culprit_of(turn);
        const std::string reason = reason_of(turn, culprit);
        std::deque<Pending> next;
        bool stop = false;
        if (culprit) {
            const std::string_view name = tests_[batch[*culprit].test].name;
            for (Flight& flight : turn.flying) {
                if (flight.place == *culprit) {
                    stop = charge(batch, flight, reason);
                    continue;
                }
                next.push_back(rerun(batch[flight.place],
                                     "ran again in a fresh worker: test `" + std::string(name) +
                                         "` ended the worker it ran in (" + reason + ")"));
            }
        } else if (!turn.flying.empty()) {
            // Nobody named: each runs alone, so the one that ends its worker is known.
            for (const Flight& flight : turn.flying) {
                suspects.push_back(
                    rerun(batch[flight.place], "ran again alone: its worker " + what_befell(turn) +
                                                   " while it ran beside other tests"));
            }
        } else if (!progressed(turn)) {
            return fail_unrunnable(batch, turn, queue);
        }
        if (stop) return true;
        for (std::size_t place = 0; place < batch.size(); ++place) {
            if (!turn.finished[place] && !find(turn, static_cast<std::uint32_t>(place)))
                next.push_back(batch[place]);
        }
        next.insert(next.end(), std::make_move_iterator(queue.begin()),
                    std::make_move_iterator(queue.end()));
        queue = std::move(next);
        return false;
    }

    // The test that ended the worker: the one over the timeout, the one its
    // last words name, or the only one running. A stop or a cut wire names
    // nobody: the last words would be those of a test after it.
    static std::optional<std::uint32_t> culprit_of(Turn& turn) {
        if (turn.timed_out) return turn.timed_out;
        if (turn.ended_by && !turn.stopped_by && !turn.cut_off && find(turn, *turn.ended_by))
            return turn.ended_by;
        if (turn.flying.size() == 1) return turn.flying.front().place;
        return std::nullopt;
    }

    // What befell a worker, for the note of a test that ran beside others in it.
    static std::string what_befell(const Turn& turn) {
        if (turn.stopped_by) return "stopped (" + signal_text(*turn.stopped_by) + ")";
        if (turn.cut_off) return "was cut off from the runner";
        return "ended (" + how_it_ended(turn.status) + ")";
    }

    // What the culprit did, for its failure message.
    std::string reason_of(const Turn& turn, std::optional<std::uint32_t> culprit) const {
        if (turn.timed_out) return "timed out after " + timeout_->text + " s";
        if (turn.stopped_by)
            return "the test stopped its worker process: " + signal_text(*turn.stopped_by);
        if (turn.cut_off)
            return "the test cut its worker process off from the runner: the worker's events "
                   "pipe was closed, replaced or written over";
        std::string how = how_it_ended(turn.status);
        if (culprit && culprit == turn.ended_by) {
            if (turn.ended_code == WireEvent::called_exit) how = "it called exit";
            if (turn.ended_code == WireEvent::called_quick_exit) how = "it called quick_exit";
        }
        return "the test ended its worker process: " + how;
    }

    static bool progressed(const Turn& turn) {
        return std::find(turn.finished.begin(), turn.finished.end(), true) != turn.finished.end();
    }

    // A worker that ended before starting any test would end the next one
    // the same way: the tests it had fail, rather than the run going round.
    bool fail_unrunnable(const std::vector<Pending>& batch, const Turn& turn,
                         std::deque<Pending>& queue) {
        const std::string reason = "no worker could run it: the worker ended with " +
                                   how_it_ended(turn.status) + " before any test started";
        std::vector<Pending> left(batch.begin(), batch.end());
        left.insert(left.end(), queue.begin(), queue.end());
        queue.clear();
        for (std::size_t i = 0; i < left.size(); ++i) {
            if (i < batch.size() && turn.finished[i]) continue;
            const TestDescriptor& test = tests_[left[i].test];
            if (!announced_[left[i].test]) {
                announced_[left[i].test] = true;
                setup_.listener->test_start(test);
            }
            // It never ran: it took no time.
            if (!file({&test,
                       {OutcomeKind::FailedWithNote, reason},
                       std::nullopt,
                       {},
                       std::chrono::nanoseconds{0}}))
                return true;
        }
        return false;
    }

    Pending rerun(const Pending& pending, std::string note) {
        const std::string line =
            "note: test `" + std::string(tests_[pending.test].name) + "` " + note + "\n";
        static_cast<void>(platform::write_all(platform::standard_error(), line));
        return {pending.test, std::move(note)};
    }

    // Files the failure of a test that ended its worker; true when fail-fast
    // stops the run.
    bool charge(const std::vector<Pending>& batch, Flight& flight, const std::string& reason) {
        const std::chrono::nanoseconds ran = Clock::now() - flight.started;
        std::optional<std::chrono::nanoseconds> exec_time;
        if (setup_.options->time_options) exec_time = ran;
        OutputBuffer output = with_note(batch[flight.place].note, std::move(flight.output));
        return !file({&tests_[batch[flight.place].test],
                      {OutcomeKind::FailedWithNote, reason},
                      exec_time,
                      std::move(output),
                      ran});
    }

    void charge_interrupted(const std::vector<Pending>& batch, Turn& turn) {
        const int signal = interrupted();
        const std::string reason = "the run was interrupted by " + signal_name(signal) +
                                   " (signal " + std::to_string(signal) + ") while the test ran";
        for (Flight& flight : turn.flying) {
            const std::string line = "error: test `" + std::string(tests_[flight.test].name) +
                                     "` was running at " + signal_name(signal) + "\n";
            static_cast<void>(platform::write_all(platform::standard_error(), line));
            static_cast<void>(charge(batch, flight, reason));
        }
        turn.flying.clear();
    }

    // `output`, after the note that says why the test ran again, if it did.
    static OutputBuffer with_note(const std::string& note, OutputBuffer output) {
        if (note.empty()) return output;
        OutputBuffer buffer("note: " + note + "\n");
        output.for_each_chunk([&buffer](std::string_view chunk) { buffer.append(chunk); });
        return buffer;
    }

    static Flight* find(Turn& turn, std::uint32_t place) {
        for (Flight& flight : turn.flying) {
            if (flight.place == place) return &flight;
        }
        return nullptr;
    }

    const RunSetup& setup_;
    std::vector<TestDescriptor> tests_;
    const std::optional<TestTimeout>& timeout_;
    std::vector<bool> announced_;
    RunSummary summary_;
    // The tests of the current worker that may get the warning of a long run.
    SlowTests slow_{setup_.slow_warning_after, 1};
    const InterruptCatcher& interrupt_;
    GroupGuard guard_ = start_group_guard();
};

}  // namespace

bool supervise(const RunSetup& setup, Selection selection,
               const std::optional<TestTimeout>& timeout) {
    const std::size_t total = selection.tests.size();
    setup.listener->run_start({total, setup.shuffle_seed});
    const std::size_t filtered_out = selection.filtered_out;
    RunOrder order = order_for_run(setup, std::move(selection));
    const std::size_t plain_count = order.plain_count;

    InterruptCatcher interrupt;
    Supervisor supervisor(setup, std::move(order.tests), timeout, interrupt);
    RunSummary& summary = supervisor.summary();
    summary.total = total;
    summary.filtered_out = filtered_out;
    if (supervisor.run_range(0, plain_count, setup.threads)) {
        static_cast<void>(supervisor.run_range(plain_count, total, 1));
    }
    summary.stray_failures = stray_failure_count();
    summary.run_time =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - setup.started);
    setup.listener->run_end(summary);
    return summary.failed == 0;
}

}  // namespace verdict::isolation
