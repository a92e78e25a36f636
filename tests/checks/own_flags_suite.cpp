// A main that takes flags of its own and tells the runner which arguments
// it consumed; read by the checks' end-to-end tests.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "verdict/registry.hpp"
#include "verdict/test.hpp"

namespace {

std::string depot = "none";

}  // namespace

VERDICT_TEST(sees_the_depot_flag) {
    std::cout << "depot: " << depot << '\n';
    VERDICT_CHECK(depot != "none");
}

int main(int argc, char** argv) {
    std::vector<int> consumed;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--depot" && i + 1 < argc) {
            depot = argv[i + 1];
            consumed.insert(consumed.end(), {i, i + 1});
            ++i;
        }
    }
    verdict::run_registered(argc, argv, consumed);
}
