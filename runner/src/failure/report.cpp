#include "failure/report.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <new>

#include "capture/capture.hpp"
#include "failure/backtrace.hpp"
#include "failure/thread_name.hpp"
#include "platform/write.hpp"
#include "verdict/check.hpp"

namespace verdict {
namespace {

// Held while a report is written, so reports of concurrent failures never interleave.
std::mutex report_lock;

// The backtrace note goes with the first failure of the process only.
std::atomic<bool> first_failure_reported{false};

// Gathers a report in a fixed buffer, so that a test that ran out of memory
// still gets one, and hands it on in one piece when it fits.
class ReportWriter {
  public:
    explicit ReportWriter(OutputBuffer* capture) : capture_(capture) {}
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;
    ~ReportWriter() { flush(); }

    void add(std::string_view text) {
        while (!text.empty()) {
            if (used_ == buffer_.size()) flush();
            const std::size_t taken = std::min(text.size(), buffer_.size() - used_);
            std::memcpy(buffer_.data() + used_, text.data(), taken);
            used_ += taken;
            text.remove_prefix(taken);
        }
    }

    void add_number(std::uint64_t value) {
        std::array<char, 20> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        add(std::string_view(digits.data(), end));
    }

  private:
    void flush() noexcept {
        const std::string_view piece(buffer_.data(), used_);
        used_ = 0;
        if (piece.empty()) return;
        if (capture_ != nullptr) {
            try {
                if (append_to_capture(piece)) return;
            } catch (const std::bad_alloc&) {
                // No memory to capture it: standard error still shows it.
                capture_ = nullptr;
            }
        }
        // A report that cannot be written is lost; the test still fails.
        platform::flush_pending_stdio();
        static_cast<void>(platform::write_all(platform::standard_error(), piece));
    }

    std::array<char, 512> buffer_{};
    std::size_t used_ = 0;
    OutputBuffer* capture_;
};

void add_backtrace(ReportWriter& report, BacktraceStyle style) {
    try {
        std::string backtrace;
        append_backtrace(backtrace, style);
        report.add(backtrace);
    } catch (const std::bad_alloc&) {
        report.add("note: no backtrace: out of memory\n");
    }
}

}  // namespace

void report_failure(std::string_view message, SourcePosition where) {
    const std::lock_guard guard(report_lock);
    ReportWriter report(current_capture());
    report.add("\nthread '");
    report.add(current_thread_name());
    report.add("' (");
    report.add_number(current_thread_id());
    report.add(") panicked at ");
    report.add(where.file);
    report.add(":");
    report.add_number(where.line);
    report.add(":");
    report.add_number(where.column);
    report.add(":\n");
    report.add(message);
    report.add("\n");
    const BacktraceStyle style = backtrace_style();
    if (style != BacktraceStyle::Off) {
        add_backtrace(report, style);
    } else if (!first_failure_reported.exchange(true)) {
        report.add(
            "note: run with `VERDICT_BACKTRACE=1` environment variable to display a backtrace\n");
    }
}

}  // namespace verdict
