/*
 * Picks the console listener for a run or a listing. Terse, Json and a Junit run return from
 * inside the switch, while Pretty and a Junit listing break out of it and share the return at the
 * end.
 */
#include "formats/format_context.hpp"
#include "formats/json.hpp"
#include "formats/junit.hpp"
#include "formats/pretty.hpp"
#include "formats/terse.hpp"

namespace verdict {

std::unique_ptr<Listener> make_format(const FormatContext& context, bool listing) {
    switch (context.options->format) {
        case Format::Terse:
            return std::make_unique<TerseFormatter>(context);
        case Format::Json:
            return std::make_unique<JsonFormatter>(context);
        case Format::Junit:
            // A listing has no XML form; it reads as the pretty one.
            if (listing) break;
            return std::make_unique<JunitFormatter>(context);
        case Format::Pretty:
            break;
    }
    return std::make_unique<PrettyFormatter>(context);
}

}  // namespace verdict
