/*
 * Decodes a compiled terminfo entry from a byte view into a Terminfo, and looks capabilities up in
 * the result. parse_terminfo moves one Reader through the header, names, booleans, numbers, string
 * offsets and string table, then hands the same Reader to read_extended if bytes remain. The order
 * of the reads is the file layout, so moving one shifts what the later ones see. Helpers report
 * bad input as nullopt, and their callers turn that into a TerminfoError carrying the Reader's
 * current offset.
 */
#include "terminal/terminfo.hpp"

#include <algorithm>
#include <utility>

namespace verdict::terminal {

namespace {

// In octal; the first two bytes of an entry are 1A 01 for 0432 and 1E 02 for 01036, low byte
// first.
constexpr std::int32_t legacy_magic = 0432;
constexpr std::int32_t long_number_magic = 01036;

// Walks the input front to back; every read says whether the bytes were there.
class Reader {
  public:
    // Keeps a view and copies nothing, so the bytes must outlive the Reader and the views that
    // take() returns.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    [[nodiscard]] std::size_t offset() const { return offset_; }
    [[nodiscard]] std::size_t remaining() const { return bytes_.size() - offset_; }

    // A failed take leaves the offset alone, so an error made right after it points at the start
    // of the section that did not fit. Comparing with remaining() also avoids adding `count` to
    // the offset, which could overflow.
    [[nodiscard]] std::optional<std::string_view> take(std::size_t count) {
        if (count > remaining()) return std::nullopt;
        const auto part = bytes_.substr(offset_, count);
        offset_ += count;
        return part;
    }

    // Sections of 16-bit items begin on an even offset, after a pad byte if needed.
    [[nodiscard]] bool align() { return offset_ % 2 == 0 || take(1).has_value(); }

    // `count` little-endian signed integers of `width` (2 or 4) bytes each.
    [[nodiscard]] std::optional<std::vector<std::int32_t>> integers(std::size_t count,
                                                                    std::size_t width) {
        // Dividing instead of multiplying keeps a huge count from overflowing, and the check comes
        // before reserve() so that memory use is bounded by the input. It also guarantees that the
        // unchecked take() in the loop succeeds.
        if (count > remaining() / width) return std::nullopt;
        std::vector<std::int32_t> values;
        values.reserve(count);
        for (std::size_t i = 0; i < count; ++i) values.push_back(integer(*take(width)));
        return values;
    }

  private:
    // Starts at the last byte, the most significant one, so the host's byte order and alignment do
    // not matter: 1A 01 gives 0x01, then 0x011A, which is 282.
    static std::int32_t integer(std::string_view bytes) {
        std::uint32_t value = 0;
        for (std::size_t i = bytes.size(); i-- > 0;) {
            value = (value << 8) | static_cast<unsigned char>(bytes[i]);
        }
        // Narrowing to 16 bits first restores the sign: FF FF is 65535 as assembled and becomes
        // -1, which later code takes as absent. Without this step it would look like a large valid
        // number or offset.
        if (bytes.size() == 2) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
        return static_cast<std::int32_t>(value);
    }

    std::string_view bytes_;
    std::size_t offset_ = 0;
};

[[nodiscard]] TerminfoError fail(const Reader& reader, std::string message) {
    return TerminfoError{reader.offset(), std::move(message)};
}

// The names line up to its terminating NUL, split at '|'.
[[nodiscard]] std::optional<std::vector<std::string>> split_names(std::string_view section) {
    // An empty section has no NUL either, so it is an error. Bytes after the first NUL are
    // ignored.
    const auto end = section.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    std::vector<std::string> names;
    std::string_view rest = section.substr(0, end);
    for (;;) {
        const auto bar = rest.find('|');
        // When no bar is left, `bar` is npos and substr takes the whole rest, so the last name is
        // added before the loop ends. "a|b" gives "a" and "b".
        names.emplace_back(rest.substr(0, bar));
        if (bar == std::string_view::npos) break;
        rest.remove_prefix(bar + 1);
    }
    return names;
}

// Only the byte 1 counts as true; other values, such as the -2 of a cancelled capability, become
// false.
[[nodiscard]] std::vector<bool> to_booleans(std::string_view section) {
    std::vector<bool> flags;
    flags.reserve(section.size());
    for (const char flag : section) flags.push_back(flag == 1);
    return flags;
}

// Negative numbers mark absent (-1) or cancelled (-2) capabilities.
[[nodiscard]] std::vector<std::optional<std::int32_t>> to_numbers(
    const std::vector<std::int32_t>& raw) {
    std::vector<std::optional<std::int32_t>> numbers;
    numbers.reserve(raw.size());
    for (const auto value : raw) {
        numbers.push_back(value >= 0 ? std::optional<std::int32_t>(value) : std::nullopt);
    }
    return numbers;
}

// The NUL-terminated string at `offset` of `table`, if it lies wholly inside.
[[nodiscard]] std::optional<std::string_view> string_in(std::string_view table,
                                                        std::size_t offset) {
    // An offset equal to the table size is refused too, since even an empty string needs its NUL
    // inside the table.
    if (offset >= table.size()) return std::nullopt;
    const auto end = table.find('\0', offset);
    if (end == std::string_view::npos) return std::nullopt;
    return table.substr(offset, end - offset);
}

// Resolves string offsets; a negative offset is an absent or cancelled string.
[[nodiscard]] std::optional<std::vector<std::optional<std::string>>> to_strings(
    const std::vector<std::int32_t>& offsets, std::string_view table) {
    std::vector<std::optional<std::string>> strings;
    strings.reserve(offsets.size());
    for (const auto offset : offsets) {
        if (offset < 0) {
            strings.emplace_back();
            continue;
        }
        const auto text = string_in(table, static_cast<std::size_t>(offset));
        // One bad offset rejects the whole list, while a negative one just leaves an empty slot,
        // so that positions still match the capability indexes.
        if (!text) return std::nullopt;
        strings.emplace_back(std::string(*text));
    }
    return strings;
}

// The names of user-defined capabilities follow their values in the same
// table, with offsets counted from the end of the last value.
[[nodiscard]] std::size_t end_of_values(const std::vector<std::optional<std::string>>& values,
                                        const std::vector<std::int32_t>& offsets) {
    // Takes the maximum because offsets need not ascend and may share text. With "ab" at 0 and "c"
    // at 3, the ends are 0+2+1=3 and 3+1+1=5, so names start at 5. With no values present the
    // result is 0.
    std::size_t end = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i]) continue;
        end = std::max(end, static_cast<std::size_t>(offsets[i]) + values[i]->size() + 1);
    }
    return end;
}

// Unlike a value, a name cannot be absent, so a negative offset is an error here.
[[nodiscard]] std::optional<std::vector<std::string>> to_names(
    const std::vector<std::int32_t>& offsets, std::string_view table) {
    std::vector<std::string> names;
    names.reserve(offsets.size());
    for (const auto offset : offsets) {
        if (offset < 0) return std::nullopt;
        const auto name = string_in(table, static_cast<std::size_t>(offset));
        if (!name) return std::nullopt;
        names.emplace_back(*name);
    }
    return names;
}

// Joins values with consecutive names. The caller must supply at least as many names as values,
// since the iterator is not checked; it is passed by value, so the caller's own copy does not
// advance.
template <class Value>
[[nodiscard]] std::vector<Extended<Value>> pair_up(std::vector<std::string>::const_iterator names,
                                                   std::vector<Value> values) {
    std::vector<Extended<Value>> named;
    named.reserve(values.size());
    // `auto&&` is needed because iterating a vector<bool> yields temporary proxies, which a plain
    // `auto&` could not bind to.
    for (auto&& value : values) named.push_back(Extended<Value>{*names++, std::move(value)});
    return named;
}

// The user-defined capabilities after the string table, when the entry has them.
[[nodiscard]] std::optional<TerminfoError> read_extended(Reader& reader, std::size_t number_size,
                                                         Terminfo& entry) {
    // A string table of odd length leaves the offset odd, and the extended header then starts one
    // pad byte later.
    if (!reader.align()) return fail(reader, "truncated before the extended header");
    const auto header = reader.integers(5, 2);
    if (!header) return fail(reader, "truncated extended header");
    if (std::any_of(header->begin(), header->end(), [](std::int32_t count) { return count < 0; })) {
        return fail(reader, "negative count in the extended header");
    }
    // Negative counts were refused above; cast to size_t they would turn into enormous ones. The
    // fourth field gets the same sign check but is not otherwise used.
    const auto boolean_count = static_cast<std::size_t>((*header)[0]);
    const auto number_count = static_cast<std::size_t>((*header)[1]);
    const auto string_count = static_cast<std::size_t>((*header)[2]);
    const auto table_size = static_cast<std::size_t>((*header)[4]);

    const auto flags = reader.take(boolean_count);
    if (!flags) return fail(reader, "truncated extended booleans");
    if (!reader.align()) return fail(reader, "truncated before the extended numbers");
    const auto numbers = reader.integers(number_count, number_size);
    if (!numbers) return fail(reader, "truncated extended numbers");
    const auto value_offsets = reader.integers(string_count, 2);
    if (!value_offsets) return fail(reader, "truncated extended string offsets");
    // One name for each capability of the three kinds, in a single run of offsets.
    const auto name_offsets = reader.integers(boolean_count + number_count + string_count, 2);
    if (!name_offsets) return fail(reader, "truncated extended name offsets");
    const auto table = reader.take(table_size);
    if (!table) return fail(reader, "truncated extended string table");

    // Values must be resolved before names, because the base of the name offsets is found from
    // where the values end.
    auto values = to_strings(*value_offsets, *table);
    if (!values) return fail(reader, "extended string outside its table");
    // substr throws if its start lies beyond the view, hence the cap; a start equal to the size
    // gives an empty view, in which any name lookup fails.
    const auto names_start = std::min(end_of_values(*values, *value_offsets), table->size());
    const auto names = to_names(*name_offsets, table->substr(names_start));
    if (!names) return fail(reader, "extended name outside its table");

    // Names are ordered booleans, numbers, strings. With 1 boolean and 2 numbers, the string names
    // begin at index 3.
    auto name = names->cbegin();
    entry.extended_booleans = pair_up(name, to_booleans(*flags));
    name += static_cast<std::ptrdiff_t>(boolean_count);
    entry.extended_numbers = pair_up(name, to_numbers(*numbers));
    name += static_cast<std::ptrdiff_t>(number_count);
    entry.extended_strings = pair_up(name, std::move(*values));
    return std::nullopt;
}

}  // namespace

TerminfoResult parse_terminfo(std::string_view bytes) {
    // Checked before anything is read or allocated; an entry of exactly max_entry_size bytes is
    // still accepted.
    if (bytes.size() > max_entry_size) return TerminfoError{0, "larger than any compiled entry"};
    Reader reader(bytes);
    const auto header = reader.integers(6, 2);
    if (!header) return fail(reader, "truncated header");
    const auto magic = (*header)[0];
    if (magic != legacy_magic && magic != long_number_magic) {
        return fail(reader, "bad magic number");
    }
    // Skips the magic number, already checked, and tests the five sizes before they are cast to
    // unsigned.
    if (std::any_of(header->begin() + 1, header->end(),
                    [](std::int32_t count) { return count < 0; })) {
        return fail(reader, "negative count in the header");
    }
    const auto names_size = static_cast<std::size_t>((*header)[1]);
    const auto boolean_count = static_cast<std::size_t>((*header)[2]);
    const auto number_count = static_cast<std::size_t>((*header)[3]);
    const auto string_count = static_cast<std::size_t>((*header)[4]);
    const auto table_size = static_cast<std::size_t>((*header)[5]);

    Terminfo entry;
    entry.number_width = magic == legacy_magic ? NumberWidth::Short : NumberWidth::Long;
    const std::size_t number_size = magic == legacy_magic ? 2 : 4;

    const auto names_section = reader.take(names_size);
    if (!names_section) return fail(reader, "truncated names");
    auto names = split_names(*names_section);
    if (!names) return fail(reader, "names not terminated");
    entry.names = std::move(*names);

    const auto flags = reader.take(boolean_count);
    if (!flags) return fail(reader, "truncated booleans");
    entry.booleans = to_booleans(*flags);
    // Offsets count from the start of the entry: a 12-byte header, 5 bytes of names and 2 booleans
    // end at 19, so the numbers begin at 20. Numbers and string offsets have even sizes, so no
    // further padding is needed between them.
    if (!reader.align()) return fail(reader, "truncated before the numbers");
    const auto numbers = reader.integers(number_count, number_size);
    if (!numbers) return fail(reader, "truncated numbers");
    entry.numbers = to_numbers(*numbers);
    const auto offsets = reader.integers(string_count, 2);
    if (!offsets) return fail(reader, "truncated string offsets");
    const auto table = reader.take(table_size);
    if (!table) return fail(reader, "truncated string table");
    auto strings = to_strings(*offsets, *table);
    if (!strings) return fail(reader, "string outside its table");
    entry.strings = std::move(*strings);

    // Leftover bytes must form a complete extended section; a single stray byte makes the whole
    // parse fail.
    if (reader.remaining() == 0) return entry;
    // `entry` may be partly filled when this fails, but it is dropped and only the error is
    // returned.
    if (auto error = read_extended(reader, number_size, entry)) return std::move(*error);
    return entry;
}

std::optional<std::int32_t> number_at(const Terminfo& entry, std::size_t index) {
    if (index >= entry.numbers.size()) return std::nullopt;
    return entry.numbers[index];
}

// The view points into `entry`, so it is valid only while that string lives unchanged.
std::optional<std::string_view> string_at(const Terminfo& entry, std::size_t index) {
    if (index >= entry.strings.size() || !entry.strings[index]) return std::nullopt;
    return std::string_view(*entry.strings[index]);
}

// The first entry with this name decides, even if its value is absent.
std::optional<std::int32_t> extended_number(const Terminfo& entry, std::string_view name) {
    for (const auto& number : entry.extended_numbers) {
        if (number.name == name) return number.value;
    }
    return std::nullopt;
}

// Entries without a value are passed over, so a later one of the same name can still match. The
// view refers to text owned by `entry`.
std::optional<std::string_view> extended_string(const Terminfo& entry, std::string_view name) {
    for (const auto& string : entry.extended_strings) {
        if (string.name == name && string.value) return std::string_view(*string.value);
    }
    return std::nullopt;
}

}  // namespace verdict::terminal
