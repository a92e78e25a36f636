#include "capture/capture.hpp"

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <mutex>
#include <new>
#include <streambuf>

namespace verdict {
namespace {

thread_local OutputBuffer* capture_sink = nullptr;

// Writes straight to a file descriptor when the calling thread is not
// captured, so uncaptured output is never held back in a buffer.
class RoutingBuffer final : public std::streambuf {
  public:
    explicit RoutingBuffer(int fd) : fd_(fd) {}

  protected:
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        const char c = traits_type::to_char_type(ch);
        return put(&c, 1) ? ch : traits_type::eof();
    }

    std::streamsize xsputn(const char* data, std::streamsize size) override {
        return put(data, static_cast<std::size_t>(size)) ? size : 0;
    }

  private:
    bool put(const char* data, std::size_t size) {
        if (capture_sink != nullptr) {
            capture_sink->append(std::string_view(data, size));
            return true;
        }
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    int fd_;
};

// Constructed once and never destroyed: the standard streams flush through
// their buffers at exit, after every static object has been destroyed.
template <class T>
class Immortal {
  public:
    explicit Immortal(int fd) { ::new (storage_) T(fd); }
    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

  private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace

ScopedCapture::ScopedCapture(OutputBuffer& buffer) : previous_(capture_sink) {
    capture_sink = &buffer;
}

ScopedCapture::~ScopedCapture() {
    capture_sink = previous_;
}

OutputBuffer* current_capture() {
    return capture_sink;
}

void install_output_router() {
    static std::once_flag once;
    std::call_once(once, [] {
        static Immortal<RoutingBuffer> out(STDOUT_FILENO);
        static Immortal<RoutingBuffer> err(STDERR_FILENO);
        std::cout.rdbuf(&out.get());
        std::cerr.rdbuf(&err.get());
        std::clog.rdbuf(&err.get());
    });
}

}  // namespace verdict
