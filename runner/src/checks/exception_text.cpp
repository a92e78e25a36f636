#include <exception>
#include <string>

#include "verdict/debug.hpp"
#include "verdict/throws.hpp"

namespace verdict::detail {

std::string current_exception_text() {
    std::string text = '`' + current_exception_type() + '`';
    try {
        throw;
    } catch (const std::exception& error) {
        text += " with what() ";
        write_quoted(text, error.what());
    } catch (...) {
        // A value that is not an exception class has no what().
    }
    return text;
}

}  // namespace verdict::detail
