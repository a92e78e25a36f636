#pragma once

#include <string>
#include <string_view>

namespace verdict {

// Appends `text` escaped for the inside of a JSON string. Bytes from 0x80 up
// pass through unchanged, so valid UTF-8 stays valid.
void append_json_escaped(std::string& out, std::string_view text);

}  // namespace verdict
