/*
 * Describes the exception being handled, for failure messages. The functions read it from the
 * runtime rather than from a parameter, so they belong inside a handler. The type comes from the
 * C++ ABI, and the what() text from a rethrow that is caught at once.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "verdict/debug.hpp"
#include "verdict/test.hpp"
#include "verdict/throws.hpp"

namespace verdict::detail {
namespace {

// what() of the exception being handled, or nothing when it has none: it is
// not an exception class, or its what() is null.
const char* current_what() {
    try {
        // With no exception being handled, this would call std::terminate.
        throw;
    } catch (const std::exception& error) {
        // Points into the exception object, which the caller's own handler keeps alive.
        return error.what();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

std::string current_exception_type() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) return "unknown";
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free; if it fails, the mangled name is
    // used.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return status == 0 ? std::string(name.get()) : std::string(type->name());
}

std::string current_exception_text() {
    std::string text = '`' + current_exception_type() + '`';
    if (const char* what = current_what(); what != nullptr) {
        text += " with what() ";
        write_quoted(text, what);
    }
    return text;
}

std::string fixture_failure(std::string_view fixture) {
    std::string text = "the fixture `" + std::string(fixture) + "` failed to construct: ";
    if (const char* what = current_what(); what != nullptr) return text + what;
    return text + "it threw a value of type `" + current_exception_type() + '`';
}

}  // namespace verdict::detail
