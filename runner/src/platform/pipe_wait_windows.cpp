#include "platform/pipe_wait.hpp"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.hpp"

namespace verdict::platform {
namespace {

// What a reader thread holds before it waits for its inlet to take some:
// a writer that outruns the runner waits on the pipe, not on its memory.
constexpr std::size_t most_held = std::size_t{1} << 20;

}  // namespace

// An anonymous pipe cannot be waited on: a thread of its own reads it into
// `bytes` and sets `ready`, an event WaitForMultipleObjects can wait on,
// while there is something to take or the pipe ended. The thread reads a
// handle of its own, so it ends with the pipe's writers, whenever the inlet
// goes.
struct Inlet::Reader {
    std::mutex lock;
    std::condition_variable taken;
    std::string bytes;
    std::size_t offset = 0;  // of the first byte not taken yet
    bool ended = false;
    bool abandoned = false;  // the inlet is gone: what comes is dropped
    HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);

    Reader() = default;
    ~Reader() { ::CloseHandle(ready); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void read_all(HANDLE pipe) {
        std::array<char, 1 << 16> chunk{};
        for (;;) {
            DWORD got = 0;
            const bool read = ::ReadFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()), &got,
                                         nullptr) != 0;
            std::unique_lock guard(lock);
            if (!read) {
                ended = true;
                ::SetEvent(ready);
                return;
            }
            if (got == 0 || abandoned) continue;
            bytes.append(chunk.data(), got);
            ::SetEvent(ready);
            taken.wait(guard, [this] { return abandoned || bytes.size() - offset < most_held; });
        }
    }
};

Inlet::Inlet(UniqueFd pipe) : pipe_(std::move(pipe)), reader_(std::make_shared<Reader>()) {
    HANDLE own = nullptr;
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(pipe_.get()));
    if (::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &own, 0, FALSE,
                          DUPLICATE_SAME_ACCESS) == 0) {
        reader_->ended = true;
        ::SetEvent(reader_->ready);
        return;
    }
    std::thread([reader = reader_, own] {
        reader->read_all(own);
        ::CloseHandle(own);
    }).detach();
}

Inlet::Inlet(Inlet&&) noexcept = default;
// The reader reads on to the pipe's end, so its writers never wait on it.
Inlet::~Inlet() {
    if (!reader_) return;
    const std::lock_guard guard(reader_->lock);
    reader_->abandoned = true;
    reader_->bytes.clear();
    reader_->offset = 0;
    reader_->taken.notify_one();
}

Inlet::Got Inlet::read_some(std::span<char> buffer) {
    Reader& reader = *reader_;
    const std::lock_guard guard(reader.lock);
    const std::size_t held = reader.bytes.size() - reader.offset;
    if (held == 0) {
        if (!reader.ended) ::ResetEvent(reader.ready);
        return {0, !reader.ended};
    }
    const std::size_t size = std::min(held, buffer.size());
    std::memcpy(buffer.data(), reader.bytes.data() + reader.offset, size);
    reader.offset += size;
    if (reader.offset == reader.bytes.size()) {
        reader.bytes.clear();
        reader.offset = 0;
    }
    reader.taken.notify_one();
    return {size, true};
}

NativeHandle Inlet::waitable() const {
    return win32::native(reader_->ready);
}

std::optional<Ready> wait_for_any(std::span<const Inlet* const> inlets, const ChildProcess* child,
                                  std::optional<std::chrono::milliseconds> timeout) {
    constexpr std::size_t most = 32;
    std::vector<HANDLE> handles;
    for (const Inlet* inlet : inlets.first(std::min(inlets.size(), most))) {
        handles.push_back(win32::handle(inlet->waitable()));
    }
    const std::size_t child_place = handles.size();
    if (child != nullptr) handles.push_back(win32::handle(child->end_signal()));
    const DWORD limit = timeout ? static_cast<DWORD>(timeout->count()) : INFINITE;
    const DWORD woken =
        ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, limit);
    if (woken == WAIT_FAILED) return std::nullopt;
    Ready ready;
    if (woken == WAIT_TIMEOUT) return ready;
    // The wait names the first that is set: the others are asked one by one.
    for (std::size_t place = 0; place < handles.size(); ++place) {
        if (::WaitForSingleObject(handles[place], 0) != WAIT_OBJECT_0) continue;
        if (place == child_place) {
            ready.child_ended = true;
        } else {
            ready.inlets |= 1U << place;
        }
    }
    return ready;
}

bool lost_pipe(const ChildProcess& child, const Inlet&, int, std::chrono::milliseconds grace) {
    return ::WaitForSingleObject(win32::handle(child.end_signal()),
                                 static_cast<DWORD>(grace.count())) != WAIT_OBJECT_0;
}

}  // namespace verdict::platform
