#include "failure/backtrace.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/backtrace.hpp"

namespace verdict {
namespace {

// A test's function is named after the test with a suffix that keeps the
// test's name free in its file; its frame shows the test's name.
std::string shown_function(std::string_view function) {
    constexpr std::string_view suffix = "_verdict_body(";
    std::string shown(function);
    if (const std::size_t at = shown.find(suffix); at != std::string::npos) {
        shown.erase(at, suffix.size() - 1);
    }
    return shown;
}

bool is_runner_frame(std::string_view function) {
    return function.starts_with("verdict::") || function.starts_with("void verdict::") ||
           function.find(" verdict::") != std::string_view::npos;
}

// Where the test's own frames end: the runner's frame that called the body.
bool is_body_caller(std::string_view function) {
    return function.starts_with("verdict::run_test") ||
           function.find("verdict::detail::run_body") != std::string_view::npos;
}

void append_frame(std::string& out, std::size_t number, const platform::StackFrame& frame) {
    out += "  ";
    out += std::to_string(number);
    out += ": ";
    if (frame.function.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "%p", frame.address);
        out += text;
    } else {
        out += shown_function(frame.function);
    }
    out += '\n';
    if (!frame.file.empty()) {
        out += "             at ";
        out += frame.file;
        out += ':';
        out += std::to_string(frame.line);
        out += '\n';
    }
}

}  // namespace

BacktraceStyle backtrace_style() {
    static const BacktraceStyle style = read_backtrace_style(process_environment());
    return style;
}

void append_backtrace(std::string& out, BacktraceStyle style) {
    const std::vector<platform::StackFrame> frames = platform::current_stack(128);
    out += "stack backtrace:\n";
    std::size_t shown = 0;
    // The short form shows only the test's frames: past the report machinery
    // (and whatever wraps backtrace() itself, as sanitizers do), up to the
    // runner's frame that called the body.
    // Where no frame is named as the runner's (names without scope, as
    // Windows' DbgHelp gives them), the test's frames cannot be told apart:
    // all of them are shown rather than none.
    const bool short_form = style == BacktraceStyle::Short &&
                            std::ranges::any_of(frames, [](const platform::StackFrame& frame) {
                                return is_runner_frame(frame.function);
                            });
    bool in_report = false;
    bool in_test = false;
    for (const platform::StackFrame& frame : frames) {
        if (short_form && !in_test) {
            const bool runner = is_runner_frame(frame.function);
            in_report = in_report || runner;
            if (!in_report || runner) continue;
            in_test = true;
        }
        if (short_form && is_body_caller(frame.function)) break;
        append_frame(out, shown++, frame);
    }
    if (style == BacktraceStyle::Short) {
        out +=
            "note: Some details are omitted, run with `VERDICT_BACKTRACE=full` for a verbose "
            "backtrace.\n";
    }
}

}  // namespace verdict
