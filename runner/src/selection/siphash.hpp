/*
 * Computes a keyed 64-bit hash over bytes that arrive in pieces of any size. Bytes gather in a
 * tail word until eight are there, and that word is then mixed into four state words. Finishing
 * works on a copy, so a hasher can be read and then written to further.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace verdict {

// SipHash with `C` compression and `D` finalisation rounds over the
// concatenation of everything written; 64-bit output.
template <int C, int D>
class SipHasher {
  public:
    explicit SipHasher(std::uint64_t key0 = 0, std::uint64_t key1 = 0)
        : v0_(key0 ^ 0x736f6d6570736575ULL),
          v1_(key1 ^ 0x646f72616e646f6dULL),
          v2_(key0 ^ 0x6c7967656e657261ULL),
          v3_(key1 ^ 0x7465646279746573ULL) {}

    void write(std::string_view bytes) {
        for (const char byte : bytes) write_u8(static_cast<std::uint8_t>(byte));
    }

    void write_u8(std::uint8_t byte) {
        // The first byte of a block lands in the lowest bits. Widening comes before the shift,
        // which reaches 56 bits and would not fit an int.
        tail_ |= std::uint64_t{byte} << (8 * (length_ % 8));
        ++length_;
        if (length_ % 8 == 0) {
            compress(tail_);
            tail_ = 0;
        }
    }

    // Eight bytes, little-endian.
    void write_u64(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) write_u8(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    [[nodiscard]] std::uint64_t finish() const {
        SipHasher state = *this;
        // The tail holds at most seven bytes, so its top byte is free for the length. The shift
        // keeps only the length modulo 256.
        state.compress(tail_ | (static_cast<std::uint64_t>(length_) << 56));
        state.v2_ ^= 0xff;
        for (int i = 0; i < D; ++i) state.round();
        return state.v0_ ^ state.v1_ ^ state.v2_ ^ state.v3_;
    }

  private:
    static constexpr std::uint64_t rotl(std::uint64_t x, int bits) {
        // `bits` must be 1 to 63, because a shift by 64 is undefined.
        return (x << bits) | (x >> (64 - bits));
    }

    void round() {
        v0_ += v1_;
        v1_ = rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = rotl(v0_, 32);
        v2_ += v3_;
        v3_ = rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = rotl(v2_, 32);
    }

    void compress(std::uint64_t block) {
        v3_ ^= block;
        for (int i = 0; i < C; ++i) round();
        v0_ ^= block;
    }

    std::uint64_t v0_;
    std::uint64_t v1_;
    std::uint64_t v2_;
    std::uint64_t v3_;
    std::uint64_t tail_ = 0;  // bytes written since the last full block
    std::size_t length_ = 0;
};

using SipHasher13 = SipHasher<1, 3>;
using SipHasher24 = SipHasher<2, 4>;

}  // namespace verdict
