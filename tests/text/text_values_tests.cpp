// C strings, paths and ranges of their own type: how checks compare and print
// the values whose plain forms compare addresses or never end.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "checks/failure_texts.hpp"
#include "verdict/check.hpp"
#include "verdict/debug.hpp"

namespace {

using verdict::debug_string;
using verdict::detail::equal;

TEST(CStringEquality, ComparesTheTextNotTheAddress) {
    char copy[] = "Hello";
    const char* const copy_pointer = copy;
    char* const mutable_pointer = copy;
    const char* const other = "Other";
    const char* const null = nullptr;
    const char* const also_null = nullptr;
    const std::string text = "Hello";
    const std::string_view view = "Hello";
    const char empty[] = "";

    EXPECT_TRUE(equal(copy_pointer, "Hello"));
    EXPECT_TRUE(equal("Hello", copy_pointer));
    EXPECT_TRUE(equal(mutable_pointer, "Hello"));
    EXPECT_TRUE(equal(copy_pointer, text));
    EXPECT_TRUE(equal(view, copy_pointer));
    EXPECT_TRUE(equal(copy, "Hello"));
    EXPECT_FALSE(equal(copy_pointer, other));
    EXPECT_FALSE(equal(copy_pointer, "Hell"));
    // A pointer equal to another still compares by its text.
    EXPECT_TRUE(equal(other, other));

    // A null pointer holds no text, not even the empty one.
    EXPECT_FALSE(equal(null, "Hello"));
    EXPECT_FALSE(equal("", null));
    EXPECT_FALSE(equal(null, empty));
    EXPECT_FALSE(equal(text, null));
    EXPECT_FALSE(equal(null, std::string_view()));
    EXPECT_TRUE(equal(null, also_null));
    // Against nullptr itself, a pointer is checked for being null.
    EXPECT_TRUE(equal(null, nullptr));
    EXPECT_FALSE(equal(copy_pointer, nullptr));
}

TEST(CStringEquality, ACharacterArrayEndsAtItsEndWithoutANullCharacter) {
    const char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_TRUE(equal(unterminated, "abc"));
    EXPECT_EQ(debug_string(unterminated), R"("abc")");
    const char inner_null[6] = {'a', '\0', 'b', 'c', 'd', 'e'};
    EXPECT_TRUE(equal(inner_null, "a"));
}

TEST(CStringForms, PrintTheTextOrTheNullPointer) {
    const char* const null = nullptr;
    char* const mutable_null = nullptr;
    char buffer[] = "tab\there";
    const char* const pointer = buffer;
    EXPECT_EQ(debug_string(null), "nullptr");
    EXPECT_EQ(debug_string(mutable_null), "nullptr");
    EXPECT_EQ(debug_string(pointer), R"("tab\there")");
    EXPECT_EQ(debug_string(buffer), R"("tab\there")");
    EXPECT_EQ(debug_string(std::vector<const char*>{"a", nullptr}), R"(["a", nullptr])");
}

TEST(CStringFailure, ANullPointerInAFailureTextPrintsAsNull) {
    const char* const null = nullptr;
    EXPECT_EQ(verdict::comparison_failure("==", verdict::debug_string(null),
                                          verdict::debug_string("Hello"), std::nullopt),
              "assertion `left == right` failed\n  left: nullptr\n right: \"Hello\"");
}

// A range of its own type, as user code writes a tree, with an operator<<.
struct Tree {
    std::vector<Tree> children;
    [[nodiscard]] auto begin() const { return children.begin(); }
    [[nodiscard]] auto end() const { return children.end(); }
    friend std::ostream& operator<<(std::ostream& out, const Tree& tree) {
        return out << "Tree of " << tree.children.size();
    }
};

// The same without any printed form.
struct Bare {
    std::vector<Bare> children;
    [[nodiscard]] auto begin() const { return children.begin(); }
    [[nodiscard]] auto end() const { return children.end(); }
};

TEST(SelfRanges, PrintThroughTheirOwnFormNotAsRanges) {
    namespace fs = std::filesystem;
    EXPECT_EQ(debug_string(fs::path("dir/file.txt")), R"("dir/file.txt")");
    EXPECT_EQ(debug_string(fs::path()), R"("")");
    EXPECT_EQ(debug_string(fs::path("a \"b\"\n")), R"("a \"b\"\n")");
    EXPECT_EQ(debug_string(std::vector<fs::path>{"a", "b/c"}), R"(["a", "b/c"])");
    EXPECT_EQ(debug_string(std::optional<fs::path>("x")), R"(Some("x"))");
    EXPECT_EQ(debug_string(Tree{{Tree{}, Tree{}}}), "Tree of 2");
    EXPECT_EQ(debug_string(std::vector<Tree>{Tree{}}), "[Tree of 0]");
    static_assert(!verdict::Debuggable<Bare>);
    static_assert(!verdict::Debuggable<std::vector<Bare>>);
}

}  // namespace
