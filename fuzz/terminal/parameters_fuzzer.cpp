// Expands arbitrary capability strings. Input: the capability, then each
// parameter after a NUL; a parameter that is a whole decimal number is a
// number, anything else a text.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/parameters.hpp"

namespace {

std::vector<verdict::terminal::Parameter> parameters_of(std::string_view rest) {
    std::vector<verdict::terminal::Parameter> parameters;
    while (!rest.empty() && parameters.size() <= verdict::terminal::max_parameters) {
        const auto end = rest.find('\0');
        const auto item = rest.substr(0, end);
        int number = 0;
        const auto [stop, error] = std::from_chars(item.data(), item.data() + item.size(), number);
        if (!item.empty() && error == std::errc() && stop == item.data() + item.size()) {
            parameters.emplace_back(number);
        } else {
            parameters.emplace_back(std::string(item));
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return parameters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const auto capability = input.substr(0, split);
    const auto parameters = parameters_of(
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
    // Twice with the same static variables, as a terminal's capabilities share them.
    verdict::terminal::StaticVariables statics;
    for (int round = 0; round < 2; ++round) {
        const auto result = verdict::terminal::expand(capability, parameters, statics);
        if (const auto* text = std::get_if<std::string>(&result)) {
            if (verdict::terminal::without_padding(*text).size() > text->size()) __builtin_trap();
        }
    }
    return 0;
}
