/*
 * Picks a console formatter by format: Terse gets its own, while Pretty, Json and Junit all leave
 * the switch and share the pretty one.
 */
#include "formats/events.hpp"
#include "formats/pretty.hpp"
#include "formats/terse.hpp"

namespace verdict {

std::unique_ptr<Formatter> make_formatter(const FormatContext& context) {
    switch (context.options->format) {
        case Format::Terse:
            return std::make_unique<TerseFormatter>(context);
        case Format::Pretty:
        case Format::Json:
        case Format::Junit:
            break;
    }
    return std::make_unique<PrettyFormatter>(context);
}

}  // namespace verdict
