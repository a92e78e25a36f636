#include "platform/handle.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/win32.hpp"

namespace verdict::platform {

using win32::native;

namespace {

// Standard output and error in binary mode before anything writes: the C
// runtime's text mode would put "\r" before every "\n" a test prints.
const bool binary_standard_streams = [] {
    static_cast<void>(::_setmode(::_fileno(stdout), _O_BINARY));
    static_cast<void>(::_setmode(::_fileno(stderr), _O_BINARY));
    return true;
}();

}  // namespace

NativeHandle standard_output() noexcept {
    return native(::GetStdHandle(STD_OUTPUT_HANDLE));
}

NativeHandle standard_error() noexcept {
    return native(::GetStdHandle(STD_ERROR_HANDLE));
}

NativeHandle handle_of_descriptor(int descriptor) noexcept {
    return NativeHandle{::_get_osfhandle(descriptor)};
}

}  // namespace verdict::platform
