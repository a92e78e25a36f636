#include "failure/backtrace.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace verdict {
namespace {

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

// libdw, loaded only when a backtrace is asked for: linking it would make
// every start of every test executable pay for loading it and the libraries
// it needs.
struct Libdw {
    decltype(&dwfl_begin) begin = nullptr;
    decltype(&dwfl_end) end = nullptr;
    decltype(&dwfl_report_begin) report_begin = nullptr;
    decltype(&dwfl_report_end) report_end = nullptr;
    decltype(&dwfl_linux_proc_report) proc_report = nullptr;
    decltype(&dwfl_linux_proc_find_elf) find_elf = nullptr;
    decltype(&dwfl_standard_find_debuginfo) find_debuginfo = nullptr;
    decltype(&dwfl_addrmodule) addrmodule = nullptr;
    decltype(&dwfl_module_addrname) addrname = nullptr;
    decltype(&dwfl_module_getsrc) getsrc = nullptr;
    decltype(&dwfl_lineinfo) lineinfo = nullptr;

    // The library stays loaded for the rest of the process.
    static const Libdw* load() {
        static const std::optional<Libdw> loaded = open();
        return loaded ? &*loaded : nullptr;
    }

  private:
    static std::optional<Libdw> open() {
        void* handle = ::dlopen("libdw.so.1", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return std::nullopt;
        Libdw api;
        const bool found = bind(handle, "dwfl_begin", api.begin) &&
                           bind(handle, "dwfl_end", api.end) &&
                           bind(handle, "dwfl_report_begin", api.report_begin) &&
                           bind(handle, "dwfl_report_end", api.report_end) &&
                           bind(handle, "dwfl_linux_proc_report", api.proc_report) &&
                           bind(handle, "dwfl_linux_proc_find_elf", api.find_elf) &&
                           bind(handle, "dwfl_standard_find_debuginfo", api.find_debuginfo) &&
                           bind(handle, "dwfl_addrmodule", api.addrmodule) &&
                           bind(handle, "dwfl_module_addrname", api.addrname) &&
                           bind(handle, "dwfl_module_getsrc", api.getsrc) &&
                           bind(handle, "dwfl_lineinfo", api.lineinfo);
        if (!found) return std::nullopt;
        return api;
    }

    template <class Function>
    static bool bind(void* handle, const char* name, Function& function) {
        function = reinterpret_cast<Function>(::dlsym(handle, name));
        return function != nullptr;
    }
};

// Names the frames of this process from its symbol tables and debug
// information, static functions included; without libdw, frames stay bare
// addresses.
class Symbolizer {
  public:
    Symbolizer() : api_(Libdw::load()) {
        if (api_ == nullptr) return;
        callbacks_.find_elf = api_->find_elf;
        callbacks_.find_debuginfo = api_->find_debuginfo;
        session_ = api_->begin(&callbacks_);
        if (session_ == nullptr) return;
        api_->report_begin(session_);
        if (api_->proc_report(session_, ::getpid()) != 0 ||
            api_->report_end(session_, nullptr, nullptr) != 0) {
            api_->end(session_);
            session_ = nullptr;
        }
    }

    ~Symbolizer() {
        if (session_ != nullptr) api_->end(session_);
    }

    Symbolizer(const Symbolizer&) = delete;
    Symbolizer& operator=(const Symbolizer&) = delete;

    [[nodiscard]] Frame describe(void* return_address) const {
        Frame frame;
        if (session_ == nullptr) return frame;
        // The call that the return address follows.
        const auto address = reinterpret_cast<Dwarf_Addr>(return_address) - 1;
        Dwfl_Module* module = api_->addrmodule(session_, address);
        if (module == nullptr) return frame;
        if (const char* name = api_->addrname(module, address)) frame.function = demangled(name);
        if (Dwfl_Line* line = api_->getsrc(module, address)) {
            if (const char* file =
                    api_->lineinfo(line, nullptr, &frame.line, nullptr, nullptr, nullptr)) {
                frame.file = file;
            }
        }
        return frame;
    }

  private:
    const Libdw* api_;
    Dwfl_Callbacks callbacks_{};
    Dwfl* session_ = nullptr;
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
    static const BacktraceStyle style = read_backtrace_style(process_environment());
    return style;
}

void append_backtrace(std::string& out, BacktraceStyle style) {
    std::array<void*, 128> addresses{};
    const int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
    const Symbolizer symbolizer;
    out += "stack backtrace:\n";
    std::size_t shown = 0;
    // The short form shows only the test's frames: past the report machinery
    // (and whatever wraps backtrace() itself, as sanitizers do), up to the
    // runner's frame that called the body.
    bool in_report = false;
    bool in_test = false;
    for (int i = 0; i < count; ++i) {
        const Frame frame = symbolizer.describe(addresses[i]);
        if (style == BacktraceStyle::Short && !in_test) {
            const bool runner = is_runner_frame(frame.function);
            in_report = in_report || runner;
            if (!in_report || runner) continue;
            in_test = true;
        }
        if (style == BacktraceStyle::Short && is_body_caller(frame.function)) break;
        append_frame(out, shown++, frame, addresses[i]);
    }
    if (style == BacktraceStyle::Short) {
        out +=
            "note: Some details are omitted, run with `VERDICT_BACKTRACE=full` for a verbose "
            "backtrace.\n";
    }
}

}  // namespace verdict
