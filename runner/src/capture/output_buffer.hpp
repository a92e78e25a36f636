#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace verdict {

// Captured bytes, held in chunks so that growing never copies what is
// already held, and so that a consumer can release them as it goes.
class OutputBuffer {
  public:
    OutputBuffer() = default;
    explicit OutputBuffer(std::string_view bytes) { append(bytes); }

    void append(std::string_view bytes);

    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] const std::vector<std::string>& chunks() const { return chunks_; }

    // The bytes in one piece.
    [[nodiscard]] std::string str() const;

    // Hands the chunks to `consume` in order, releasing each once consumed.
    template <class Consume>
    void drain(Consume&& consume) {
        for (std::string& chunk : chunks_) {
            consume(std::string_view(chunk));
            std::string().swap(chunk);
        }
        clear();
    }

    void clear() {
        chunks_.clear();
        size_ = 0;
    }

  private:
    static constexpr std::size_t chunk_size = std::size_t{1} << 20;

    std::vector<std::string> chunks_;
    std::size_t size_ = 0;
};

}  // namespace verdict
