#include "capture/output_buffer.hpp"

#include <algorithm>

namespace verdict {

void OutputBuffer::append(std::string_view bytes) {
    size_ += bytes.size();
    while (!bytes.empty()) {
        if (chunks_.empty() || chunks_.back().size() == chunk_size) {
            chunks_.emplace_back();
            // The first chunk grows as needed: most tests print little or nothing.
            if (chunks_.size() > 1) chunks_.back().reserve(chunk_size);
        }
        std::string& last = chunks_.back();
        const std::size_t room = chunk_size - last.size();
        const std::size_t taken = std::min(room, bytes.size());
        last.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
    }
}

std::string OutputBuffer::str() const {
    std::string bytes;
    bytes.reserve(size_);
    for (const std::string& chunk : chunks_) bytes += chunk;
    return bytes;
}

}  // namespace verdict
