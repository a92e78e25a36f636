#include "failure/backtrace.hpp"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace verdict {
namespace {

BacktraceStyle read_style() {
    const char* value = std::getenv("VERDICT_BACKTRACE");
    if (value == nullptr || std::string_view(value) == "0") return BacktraceStyle::Off;
    if (std::string_view(value) == "full") return BacktraceStyle::Full;
    return BacktraceStyle::Short;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

std::string demangled(const char* name) {
    int status = 0;
    const std::unique_ptr<char, FreeDeleter> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status));
    return status == 0 ? std::string(readable.get()) : std::string(name);
}

struct Frame {
    std::string function;  // empty when unknown
    std::string file;      // empty when unknown
    int line = 0;
};

// Names the frames of this process from its symbol tables and debug
// information, static functions included.
class Symbolizer {
  public:
    Symbolizer() : session_(dwfl_begin(&callbacks)) {
        if (!session_) return;
        dwfl_report_begin(session_.get());
        if (dwfl_linux_proc_report(session_.get(), ::getpid()) != 0 ||
            dwfl_report_end(session_.get(), nullptr, nullptr) != 0) {
            session_.reset();
        }
    }

    [[nodiscard]] Frame describe(void* return_address) const {
        Frame frame;
        if (!session_) return frame;
        // The call that the return address follows.
        const auto address = reinterpret_cast<Dwarf_Addr>(return_address) - 1;
        Dwfl_Module* module = dwfl_addrmodule(session_.get(), address);
        if (module == nullptr) return frame;
        if (const char* name = dwfl_module_addrname(module, address))
            frame.function = demangled(name);
        if (Dwfl_Line* line = dwfl_module_getsrc(module, address)) {
            if (const char* file =
                    dwfl_lineinfo(line, nullptr, &frame.line, nullptr, nullptr, nullptr)) {
                frame.file = file;
            }
        }
        return frame;
    }

  private:
    struct End {
        void operator()(Dwfl* session) const { dwfl_end(session); }
    };

    static constexpr Dwfl_Callbacks callbacks{
        .find_elf = dwfl_linux_proc_find_elf,
        .find_debuginfo = dwfl_standard_find_debuginfo,
        .section_address = nullptr,
        .debuginfo_path = nullptr,
    };

    std::unique_ptr<Dwfl, End> session_;
};

bool is_runner_frame(std::string_view function) {
    return function.starts_with("verdict::") || function.starts_with("void verdict::") ||
           function.find(" verdict::") != std::string_view::npos;
}

// Where the test's own frames end: the runner's frame that called the body.
bool is_body_caller(std::string_view function) {
    return function.starts_with("verdict::run_test") ||
           function.find("verdict::detail::run_body") != std::string_view::npos;
}

void append_frame(std::string& out, std::size_t number, const Frame& frame, void* address) {
    out += "  ";
    out += std::to_string(number);
    out += ": ";
    if (frame.function.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "%p", address);
        out += text;
    } else {
        out += frame.function;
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
    static const BacktraceStyle style = read_style();
    return style;
}

void append_backtrace(std::string& out, BacktraceStyle style) {
    std::array<void*, 128> addresses{};
    const int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
    const Symbolizer symbolizer;
    out += "stack backtrace:\n";
    std::size_t shown = 0;
    bool in_test = false;
    for (int i = 0; i < count; ++i) {
        const Frame frame = symbolizer.describe(addresses[i]);
        if (style == BacktraceStyle::Short) {
            // Only the test's frames: past the report machinery, up to the
            // runner's frame that called the body.
            if (is_body_caller(frame.function)) break;
            if (!in_test && is_runner_frame(frame.function)) continue;
            in_test = true;
        }
        append_frame(out, shown++, frame, addresses[i]);
    }
    if (style == BacktraceStyle::Short) {
        out +=
            "note: Some details are omitted, run with `VERDICT_BACKTRACE=full` for a verbose "
            "backtrace.\n";
    }
}

}  // namespace verdict
