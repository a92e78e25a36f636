#pragma once

#include <cstddef>
#include <memory>

#include "console/console.hpp"
#include "events/events.hpp"
#include "verdict/options.hpp"

namespace verdict {

// What every format needs to know about the run it reports.
struct FormatContext {
    const Console* console = nullptr;
    const Options* options = nullptr;
    bool single_thread = false;
    // Length of the longest benchmark name, when benchmarks run as benchmarks.
    std::size_t bench_name_width = 0;
};

[[nodiscard]] std::unique_ptr<Formatter> make_formatter(const FormatContext& context);

}  // namespace verdict
