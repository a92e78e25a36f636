#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace verdict {

// Captured bytes, held in chunks of at most a mebibyte so that growing never
// copies what is already held and a consumer can release them as it goes. A
// copy shares the chunks it was made from: appending to either never changes
// a shared chunk, so two formats can hold one test's output at the cost of one.
class OutputBuffer {
  public:
    OutputBuffer() = default;
    explicit OutputBuffer(std::string_view bytes) { append(bytes); }

    void append(std::string_view bytes);

    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t size() const { return size_; }

    // Hands each chunk to `consume` in order.
    template <class Consume>
    void for_each_chunk(Consume&& consume) const {
        for (const auto& chunk : chunks_) consume(std::string_view(*chunk));
    }

    // The bytes in one piece.
    [[nodiscard]] std::string str() const;

    // Hands the chunks to `consume` in order, releasing each once consumed.
    template <class Consume>
    void drain(Consume&& consume) {
        for (auto& chunk : chunks_) {
            consume(std::string_view(*chunk));
            chunk.reset();
        }
        clear();
    }

    void clear() {
        chunks_.clear();
        size_ = 0;
    }

  private:
    static constexpr std::size_t chunk_size = std::size_t{1} << 20;

    std::vector<std::shared_ptr<std::string>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace verdict
