#pragma once

#include <cstddef>
#include <memory>

#include "events/listener.hpp"
#include "output/colours.hpp"
#include "output/sink.hpp"
#include "verdict/options.hpp"

namespace verdict {

// What every format needs to know about the run it reports, fixed when the
// format is built.
struct FormatContext {
    Sink out;
    const Options* options = nullptr;
    // The console formats' colours; the other formats have none.
    Colours colours;
    bool single_thread = false;
    // Length of the longest benchmark name, when benchmarks run as benchmarks.
    std::size_t bench_name_width = 0;
};

// The format the options name, writing to `context.out`; for a listing, the
// form that lists.
[[nodiscard]] std::unique_ptr<Listener> make_format(const FormatContext& context, bool listing);

}  // namespace verdict
