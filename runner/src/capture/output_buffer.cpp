#include "capture/output_buffer.hpp"

#include <algorithm>

namespace verdict {

void OutputBuffer::append(std::string_view bytes) {
    size_ += bytes.size();
    while (!bytes.empty()) {
        // A full chunk, or one another buffer shares, is never written again.
        if (chunks_.empty() || chunks_.back()->size() == chunk_size ||
            chunks_.back().use_count() > 1) {
            chunks_.push_back(std::make_shared<std::string>());
        }
        std::string& last = *chunks_.back();
        const std::size_t taken = std::min(chunk_size - last.size(), bytes.size());
        // Doubling, but never past a chunk: most tests print little or
        // nothing, and a chunk must not hold twice the room it fills.
        if (last.size() + taken > last.capacity()) {
            last.reserve(std::min(chunk_size, std::max(last.size() + taken, 2 * last.capacity())));
        }
        last.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
    }
}

std::string OutputBuffer::str() const {
    std::string bytes;
    bytes.reserve(size_);
    for_each_chunk([&bytes](std::string_view chunk) { bytes += chunk; });
    return bytes;
}

}  // namespace verdict
