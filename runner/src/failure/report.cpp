#include "failure/report.hpp"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "capture/capture.hpp"
#include "failure/backtrace.hpp"
#include "failure/thread_name.hpp"
#include "verdict/check.hpp"

namespace verdict {
namespace {

// Held while a report is written, so reports of concurrent failures never interleave.
std::mutex report_lock;

// The backtrace note goes with the first failure of the process only.
std::atomic<bool> first_failure_reported{false};

void append_number(std::string& out, std::uint64_t value) {
    out += std::to_string(value);
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written <= 0) return;  // A report that cannot be written is lost; the test still fails.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

std::string compose_failure_report(std::string_view message, ReportPosition where) {
    std::string report;
    report.reserve(512);
    report += "\nthread '";
    report += current_thread_name();
    report += "' (";
    append_number(report, current_thread_id());
    report += ") panicked at ";
    report += where.file;
    report += ':';
    append_number(report, where.line);
    report += ':';
    append_number(report, where.column);
    report += ":\n";
    report += message;
    report += '\n';
    const BacktraceStyle style = backtrace_style();
    if (style != BacktraceStyle::Off) {
        append_backtrace(report, style);
    } else if (!first_failure_reported.exchange(true)) {
        report +=
            "note: run with `VERDICT_BACKTRACE=1` environment variable to display a backtrace\n";
    }
    return report;
}

void report_failure(std::string_view message, ReportPosition where) {
    const std::lock_guard guard(report_lock);
    const std::string report = compose_failure_report(message, where);
    if (OutputBuffer* capture = current_capture()) {
        capture->append(report);
    } else {
        write_all(STDERR_FILENO, report);
    }
}

void fail(std::string message, SourcePosition where) {
    report_failure(message, {where.file, where.line, where.column});
    throw CheckFailure{std::move(message)};
}

}  // namespace verdict
