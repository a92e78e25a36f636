/*
 * Decodes, checks and repairs UTF-8. One decoding step decides what is well-formed and how long an
 * ill-formed part is, and the prefix check, the character count and the lossy conversion build on
 * it. The streaming decoder holds back a character cut at the end of a piece and joins it to the
 * next piece, so `finish` must follow the last one.
 */
#include "text/utf8.hpp"

#include "text/byte_scan.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace verdict {

namespace utf8 {
namespace {

constexpr Decoded ill_formed(std::size_t length) {
    return {replacement_character, length, false};
}

}  // namespace

Decoded decode_at(std::string_view bytes, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) return {lead, 1, true};

    // The allowed range of the second byte narrows for E0, ED, F0 and F4 so
    // that overlong forms, surrogates and values above U+10FFFF stop there.
    std::size_t trailing = 0;
    char32_t code_point = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        code_point = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        code_point = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Stray continuation bytes, C0, C1 and F5 upwards can't begin a character, so each is
        // ill-formed on its own.
        return ill_formed(1);
    }

    for (std::size_t i = 1; i <= trailing; ++i) {
        // The length covers just the bytes accepted so far, so the byte that broke the sequence is
        // decoded afresh: E2 82 41 gives length 2, and 41 is then read as `A`.
        if (pos + i >= bytes.size()) return ill_formed(i);
        const auto byte = static_cast<unsigned char>(bytes[pos + i]);
        if (byte < low || byte > high) return ill_formed(i);
        code_point = (code_point << 6) | (byte & 0x3Fu);
        // Only the second byte has a narrowed range; later ones take the full 80 to BF.
        low = 0x80;
        high = 0xBF;
    }
    return {code_point, trailing + 1, true};
}

std::size_t valid_prefix_length(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // `pos` is at a character boundary here, so eight ASCII bytes are eight whole characters
        // and can be skipped together.
        if (pos + 8 <= bytes.size() &&
            byte_scan::non_ascii_bytes(byte_scan::load(bytes.data() + pos)) == 0) {
            pos += 8;
            continue;
        }
        const Decoded decoded = decode_at(bytes, pos);
        if (!decoded.valid) break;
        pos += decoded.length;
    }
    return pos;
}

// The caller must pass a valid code point, since surrogates and values above U+10FFFF are not
// rejected. U+20AC takes the three-byte branch and gives E2 82 AC.
void append_code_point(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

}  // namespace utf8

std::size_t utf8::length(std::string_view bytes) {
    std::size_t count = 0;
    // Even an ill-formed step has a length of at least one, so the loop moves on.
    for (std::size_t pos = 0; pos < bytes.size(); pos += decode_at(bytes, pos).length) ++count;
    return count;
}

std::string decode_lossy(std::string_view bytes) {
    std::string out;
    append_lossy(bytes, out);
    return out;
}

void append_lossy(std::string_view bytes, std::string& out) {
    std::size_t valid = utf8::valid_prefix_length(bytes);
    if (valid == bytes.size()) {
        out.append(bytes);
        return;
    }
    out.reserve(out.size() + bytes.size() + 16);
    // On each round `valid` is the well-formed prefix of what remains. Once that is removed, the
    // text is empty or starts with an ill-formed part, which becomes one U+FFFD.
    while (!bytes.empty()) {
        out.append(bytes.substr(0, valid));
        bytes.remove_prefix(valid);
        if (bytes.empty()) break;
        out.append(utf8::replacement_bytes);
        bytes.remove_prefix(utf8::decode_at(bytes, 0).length);
        valid = utf8::valid_prefix_length(bytes);
    }
}

namespace {

// Where a character that the next bytes could still complete begins, or
// the end when the bytes end on a whole character (or an invalid one).
std::size_t cut_character_start(std::string_view bytes) {
    // A character has at most four bytes, so a cut one has its lead among the last three.
    const std::size_t first = bytes.size() > 3 ? bytes.size() - 3 : 0;
    for (std::size_t pos = bytes.size(); pos-- > first;) {
        const auto byte = static_cast<unsigned char>(bytes[pos]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        const utf8::Decoded decoded = utf8::decode_at(bytes, pos);
        // The sequence must fail by running out of bytes, not on a wrong byte. "a" E2 82 gives 1,
        // the place of E2, while E2 41 has its last byte read as a whole character and gives the
        // end.
        return !decoded.valid && pos + decoded.length == bytes.size() && byte >= 0xC2
                   ? pos
                   : bytes.size();
    }
    return bytes.size();
}

}  // namespace

void LossyDecoder::feed(std::string_view bytes, std::string& out) {
    if (!carry_.empty()) {
        // The carried bytes begin a character that at most three more bytes
        // complete or prove ill-formed: only those join it, never the piece.
        const std::size_t taken = std::min<std::size_t>(bytes.size(), 3);
        // The carried bytes move to a local string because `feed_piece` writes `carry_` while it
        // reads its argument.
        std::string head = std::move(carry_);
        carry_.clear();
        const std::size_t carried = head.size();
        head.append(bytes.substr(0, taken));
        // The whole piece is now in `head`, and its end may again be cut, so it goes through the
        // same check as a fresh piece.
        if (taken == bytes.size()) {
            feed_piece(head, out);
            return;
        }
        const std::size_t first = utf8::decode_at(head, 0).length;
        append_lossy(std::string_view(head).substr(0, first), out);
        // `first` is never below `carried`, as the carried bytes were accepted as one beginning.
        // With E2 82 carried, AC completes the character and one byte is removed; a following `A`
        // proves it ill-formed and none is.
        bytes.remove_prefix(first - carried);
    }
    feed_piece(bytes, out);
}

void LossyDecoder::feed_piece(std::string_view bytes, std::string& out) {
    const std::size_t cut = cut_character_start(bytes);
    carry_.assign(bytes.substr(cut));
    append_lossy(bytes.substr(0, cut), out);
}

// No more bytes can complete the carried character, so it becomes U+FFFD, and the empty carry
// leaves the decoder ready for new text.
void LossyDecoder::finish(std::string& out) {
    append_lossy(carry_, out);
    carry_.clear();
}

}  // namespace verdict
