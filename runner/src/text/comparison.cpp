#include <optional>
#include <string>
#include <string_view>

#include "verdict/check.hpp"

namespace verdict {

std::string comparison_failure(std::string_view op, std::string_view left, std::string_view right,
                               std::optional<std::string_view> message) {
    std::string text = "assertion `left ";
    text += op;
    text += " right` failed";
    if (message) {
        text += ": ";
        text += *message;
    }
    text += "\n  left: ";
    text += left;
    text += "\n right: ";
    text += right;
    return text;
}

}  // namespace verdict
