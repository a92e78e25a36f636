// Checks on values whose plain forms mislead: C strings at other addresses,
// null C strings, paths. A comment "@name" marks the line of a check that
// the end-to-end tests name by position.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "verdict/main.hpp"
#include "verdict/test.hpp"

VERDICT_TEST(c_string_copy_equals_its_literal) {
    const std::string owned = "Hello";
    const char* copy = owned.c_str();
    VERDICT_CHECK_EQ(copy, "Hello");
    VERDICT_EXPECT_EQ("Hello", copy);
    VERDICT_CHECK_NE(copy, "World");
    VERDICT_EXPECT_NE(copy, "World");
}

VERDICT_TEST(other_text_fails) {
    char buffer[] = "Hello";
    const char* first = buffer;
    const std::string other = "Hellp";
    VERDICT_CHECK_EQ(first, other.c_str());  // @other_text
}

VERDICT_TEST(null_c_string_fails_without_crashing) {
    const char* missing = nullptr;
    VERDICT_EXPECT_EQ(missing, "");                   // @null_left
    VERDICT_CHECK_EQ(std::string("Hello"), missing);  // @null_right
}

VERDICT_TEST(null_c_string_is_not_every_text) {
    const char* missing = nullptr;
    VERDICT_CHECK_NE(missing, "Hello");
    VERDICT_CHECK_NE(missing, "");
}

VERDICT_TEST(paths_print_as_their_text) {
    const std::filesystem::path config = std::filesystem::path("etc") / "app.conf";
    VERDICT_CHECK_EQ(config, std::filesystem::path("etc/app.conf"));
    VERDICT_CHECK_EQ(config.parent_path(), std::filesystem::path("var"));  // @path
}

namespace {

void fails_in_a_helper() {
    VERDICT_CHECK_EQ(2 + 2, 5);  // @in_helper
}

}  // namespace

VERDICT_TEST(backtrace_shows_the_checks_line) {
    fails_in_a_helper();  // @helper_call
}

// A stopping check as the body's last call, which an optimiser would make a jump.
VERDICT_TEST(backtrace_keeps_the_bodys_frame) {
    VERDICT_CHECK(std::getenv("VALUES_SUITE_UNSET") != nullptr, "the setting is set");  // @last
}

int main(int argc, char** argv) {
    static constexpr const verdict::TestDescriptor* tests[] = {
        &c_string_copy_equals_its_literal_test,
        &other_text_fails_test,
        &null_c_string_fails_without_crashing_test,
        &null_c_string_is_not_every_text_test,
        &paths_print_as_their_text_test,
        &backtrace_shows_the_checks_line_test,
        &backtrace_keeps_the_bodys_frame_test,
    };
    verdict::test_main_static(argc, argv, tests);
}
