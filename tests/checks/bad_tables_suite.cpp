// Tables whose labels cannot name their rows: the program refuses to start.

#include <string_view>

#include "verdict/test.hpp"

namespace {

struct Row {
    std::string_view label;
};

constexpr Row shared_labels[] = {{"first"}, {"again"}, {"first"}, {"again"}, {"first"}};
constexpr Row unfit_labels[] = {{"fine"}, {""}, {"two words"}, {"a::b"}, {"caf\u00e9"}, {"fine"}};
constexpr Row good_labels[] = {{"alone"}};

}  // namespace

VERDICT_TABLE(repeats, shared_labels) {}

VERDICT_TABLE(unfit, unfit_labels) {}

VERDICT_TABLE(good, good_labels) {}
