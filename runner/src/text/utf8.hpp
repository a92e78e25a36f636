#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace verdict {

namespace utf8 {

inline constexpr char32_t replacement_character = U'\uFFFD';
inline constexpr std::string_view replacement_bytes = "\xEF\xBF\xBD";

// One step of decoding. An ill-formed sequence yields U+FFFD and the length
// of its maximal subpart, so each such subpart becomes exactly one U+FFFD.
struct Decoded {
    char32_t code_point;
    std::size_t length;
    bool valid;
};

// Decodes the character starting at `pos`, which must be inside `bytes`.
[[nodiscard]] Decoded decode_at(std::string_view bytes, std::size_t pos);

// The length of the longest well-formed prefix of `bytes`.
[[nodiscard]] std::size_t valid_prefix_length(std::string_view bytes);

[[nodiscard]] inline bool is_valid(std::string_view bytes) {
    return valid_prefix_length(bytes) == bytes.size();
}

void append_code_point(std::string& out, char32_t code_point);

// Characters, not bytes: each maximal ill-formed subpart counts as one.
[[nodiscard]] std::size_t length(std::string_view bytes);

}  // namespace utf8

// `bytes` as text: every maximal ill-formed subsequence becomes U+FFFD.
[[nodiscard]] std::string decode_lossy(std::string_view bytes);

// Appends `decode_lossy(bytes)` to `out` without a string of its own.
void append_lossy(std::string_view bytes, std::string& out);

// `decode_lossy` for bytes that arrive in pieces: a character cut at the end
// of a piece waits for the next one. Feeding the pieces in order and
// finishing appends what `decode_lossy` gives for the whole, always split
// between characters.
class LossyDecoder {
  public:
    void feed(std::string_view bytes, std::string& out);
    void finish(std::string& out);

  private:
    // A piece that no carried character precedes.
    void feed_piece(std::string_view bytes, std::string& out);

    std::string carry_;
};

}  // namespace verdict
