// A main with flags of its own: it takes them and tells the runner which
// arguments it consumed; the runner reads the rest.

#include <string>
#include <string_view>
#include <vector>

#include "verdict/registry.hpp"
#include "verdict/test.hpp"

namespace {

std::string depot = "local";

}  // namespace

VERDICT_TEST(knows_its_depot) {
    VERDICT_CHECK(!depot.empty());
}

int main(int argc, char** argv) {
    std::vector<int> consumed;  // positions in argv, the program name being 0
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "--depot") {
            depot = argv[i + 1];
            consumed.insert(consumed.end(), {i, i + 1});
            ++i;
        }
    }
    verdict::run_registered(argc, argv, consumed);
}
