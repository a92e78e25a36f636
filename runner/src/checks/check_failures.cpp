#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checks/failure_texts.hpp"
#include "verdict/check.hpp"
#include "verdict/compare.hpp"
#include "verdict/decompose.hpp"

namespace verdict::detail {
namespace {

std::string text_of(Shown value) {
    std::string text;
    value.print(text, value.value);
    return text;
}

}  // namespace

void fail_comparison(Then then, SourcePosition where, Relation relation, Shown left, Shown right,
                     const std::optional<std::string_view>& message) {
    fail_with(then, where,
              comparison_failure(symbol(relation), text_of(left), text_of(right), message));
}

void fail_near(Then then, SourcePosition where, Shown left, Shown right, Shown difference,
               Shown tolerance) {
    fail_with(then, where,
              near_failure(text_of(left), text_of(right), text_of(difference), text_of(tolerance)));
}

void fail_decomposed(Then then, SourcePosition where, const char* condition, Shown left,
                     Shown right) {
    fail_with(then, where, decomposed_failure(condition, text_of(left), text_of(right)));
}

void fail_ulps(Then then, SourcePosition where, Shown left, Shown right,
               const std::optional<std::uint64_t>& distance, std::uint64_t ulps) {
    const std::string apart = distance ? debug_string(*distance) : "not a number";
    fail_with(then, where, ulps_failure(text_of(left), text_of(right), apart, ulps));
}

}  // namespace verdict::detail
