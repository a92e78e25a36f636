#include "capture/capture.hpp"

#include "capture/stream_state.hpp"
#include "platform/write.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <new>
#include <streambuf>

namespace verdict {
namespace {

thread_local OutputBuffer* capture_sink = nullptr;
thread_local std::mutex* capture_lock = nullptr;
thread_local CaptureSpill* capture_spill = nullptr;

// Writes straight to a file descriptor when the calling thread is not
// captured, so uncaptured output is never held back in a buffer.
class RoutingBuffer final : public std::streambuf {
  public:
    explicit RoutingBuffer(platform::NativeHandle file) : file_(file) {}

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
        if (append_to_capture(std::string_view(data, size))) return true;
        return platform::write_all(file_, std::string_view(data, size)) == 0;
    }

    platform::NativeHandle file_;
};

// Constructed once and never destroyed: the standard streams flush through
// their buffers at exit, after every static object has been destroyed.
template <class T>
class Immortal {
  public:
    explicit Immortal(platform::NativeHandle file) { ::new (storage_) T(file); }
    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

  private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace

ScopedCapture::ScopedCapture(OutputBuffer& buffer, std::mutex* lock, CaptureSpill* spill)
    : previous_(capture_sink), previous_lock_(capture_lock), previous_spill_(capture_spill) {
    capture_sink = &buffer;
    capture_lock = lock;
    capture_spill = spill;
}

ScopedCapture::~ScopedCapture() {
    capture_sink = previous_;
    capture_lock = previous_lock_;
    capture_spill = previous_spill_;
}

CaptureSuspended::CaptureSuspended() : previous_(capture_sink), previous_lock_(capture_lock) {
    capture_sink = nullptr;
    capture_lock = nullptr;
}

CaptureSuspended::~CaptureSuspended() {
    capture_sink = previous_;
    capture_lock = previous_lock_;
}

OutputBuffer* current_capture() {
    return capture_sink;
}

OutputBuffer* const* capture_sink_address() noexcept {
    return &capture_sink;
}

bool append_to_capture(std::string_view bytes) {
    if (capture_sink == nullptr) return false;
    const auto append = [bytes] {
        capture_sink->append(bytes);
        if (capture_spill != nullptr) capture_spill->took(bytes);
    };
    if (capture_lock == nullptr) {
        append();
    } else {
        const std::lock_guard guard(*capture_lock);
        append();
    }
    return true;
}

void install_output_router() {
    static std::once_flag once;
    std::call_once(once, [] {
        static Immortal<RoutingBuffer> out(platform::standard_output());
        static Immortal<RoutingBuffer> err(platform::standard_error());
        std::cout.rdbuf(&out.get());
        std::cerr.rdbuf(&err.get());
        std::clog.rdbuf(&err.get());
        take_stream_baseline();
    });
}

void flush_standard_output() noexcept {
    const platform::PipeSignalBlock block;
    // Only these two: flushing every stream would wait on the lock of one a
    // test is blocked in, such as standard input.
    for (std::FILE* file : {stdout, stderr}) {
        if (std::fflush(file) != 0 && errno == EPIPE) platform::discard_pipe_signal();
    }
    for (std::ostream* stream : standard_streams()) {
        try {
            stream->flush();
        } catch (const std::ios_base::failure&) {
            // A stream that throws on failure has failed; nothing is lost by going on.
        }
    }
}

}  // namespace verdict
