// Address labels.

#include <string>

#include "verdict/test.hpp"

VERDICT_TEST(prints_a_label) {
    const std::string label = "Ada Lovelace\n12 Lane";
    // "Ada Lovelace" is 3 + 1 + 8 = 12 characters, putting the newline at index 12.
    VERDICT_CHECK_EQ(label.find('\n'), std::string::size_type{12});
}

VERDICT_TEST(label_fits_a_line, verdict::should_panic()) {
    const std::string label(41, 'x');
    // 41 exceeds 40, giving the failure should_panic needs.
    VERDICT_CHECK(label.size() <= 40, "a label line holds 40 characters");
}
