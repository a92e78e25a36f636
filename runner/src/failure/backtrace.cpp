#include "failure/backtrace.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>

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

// "binary(mangled+0x1f) [0x...]" -> the demangled function, when there is one.
std::string frame_name(std::string_view symbol) {
    const auto open = symbol.find('(');
    const auto plus = symbol.find('+', open);
    if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) {
        return std::string(symbol);
    }
    const std::string mangled(symbol.substr(open + 1, plus - open - 1));
    int status = 0;
    std::unique_ptr<char, FreeDeleter> demangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status));
    return status == 0 ? std::string(demangled.get()) : mangled;
}

// The runner's own frames and the start-up machinery tell a test author nothing.
bool is_noise(std::string_view name) {
    for (std::string_view prefix : {"verdict::", "void verdict::", "std::", "void std::", "__",
                                    "start_thread", "clone", "_start"}) {
        if (name.starts_with(prefix)) return true;
    }
    return name.find("verdict::") != std::string_view::npos;
}

}  // namespace

BacktraceStyle backtrace_style() {
    static const BacktraceStyle style = read_style();
    return style;
}

void append_backtrace(std::string& out, BacktraceStyle style) {
    std::array<void*, 128> frames{};
    const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
    std::unique_ptr<char*, FreeDeleter> symbols(::backtrace_symbols(frames.data(), count));
    out += "stack backtrace:\n";
    if (!symbols) return;
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        const std::string name = frame_name(symbols.get()[i]);
        if (style == BacktraceStyle::Short && is_noise(name)) continue;
        out += "  ";
        out += std::to_string(shown++);
        out += ": ";
        out += name;
        out += '\n';
    }
    if (style == BacktraceStyle::Short) {
        out +=
            "note: Some details are omitted, run with `VERDICT_BACKTRACE=full` for a verbose "
            "backtrace.\n";
    }
}

}  // namespace verdict
