// A first test file: no main, verdict::main brings one.

#include <string>

#include "verdict/test.hpp"

VERDICT_TEST(joins_two_words) {
    const std::string joined = std::string("parcel") + " " + "count";
    VERDICT_CHECK_EQ(joined, "parcel count");
}

VERDICT_TEST(finds_a_word) {
    const std::string note = "leave at the door";
    VERDICT_CHECK(note.find("door") != std::string::npos, "the note names the door");
}
