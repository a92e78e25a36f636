// Sections: one body, each leaf run once with the set-up before it run afresh.

#include <string>
#include <vector>

#include "verdict/test.hpp"

VERDICT_TEST(manifest_lines) {
    // Set-up shared by every leaf: built again for each run of the body.
    std::vector<std::string> lines = {"PX-1"};

    VERDICT_SECTION("adding a line") {
        lines.push_back("PX-2");
        VERDICT_SECTION("keeps the order") {
            VERDICT_CHECK(lines.back() == "PX-2");
        }
        VERDICT_SECTION("counts it") {
            VERDICT_CHECK_EQ(lines.size(), std::size_t{2});
        }
    }
    VERDICT_SECTION("clearing") {
        lines.clear();
        VERDICT_CHECK(lines.empty());
    }
}
