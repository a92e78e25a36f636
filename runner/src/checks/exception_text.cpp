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
        // A null what() says nothing worth quoting.
        if (const char* what = error.what(); what != nullptr) {
            text += " with what() ";
            write_quoted(text, what);
        }
    } catch (...) {
        // A value that is not an exception class has no what().
    }
    return text;
}

}  // namespace verdict::detail
