// What the checks call into on a test's thread: the context failures show,
// and text matching.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "checks/context_note.hpp"
#include "verdict/context.hpp"
#include "verdict/matchers.hpp"

namespace {

// The note is empty without entries, so it can be appended to a failure text as it stands. Each
// entry lasts as long as its object, which is why the blocks here matter.
TEST(Context, NestedEntriesShowOutermostFirstAndLeaveWithTheirScope) {
    EXPECT_EQ(verdict::context_note(), "");
    {
        const verdict::ScopedContext outer("outer");
        {
            const int row = 3;
            // One text names all the captured expressions and the values follow in the same order;
            // with row = 3 the second entry shows 3 * 2 = 6.
            const verdict::ScopedContext inner(
                verdict::detail::captured("row, row * 2", row, row * 2));
            EXPECT_EQ(verdict::context_note(), "\ncontext:\n  outer\n  row := 3\n  row * 2 := 6");
        }
        EXPECT_EQ(verdict::context_note(), "\ncontext:\n  outer");
    }
    EXPECT_EQ(verdict::context_note(), "");
}

TEST(Context, EachThreadHasItsOwn) {
    const verdict::ScopedContext here("main thread");
    std::string seen_there;
    // The join comes before seen_there is read, so the worker has finished writing it. The main
    // thread's entry is alive all the while and must not appear in the worker's note.
    std::thread([&] {
        const verdict::ScopedContext there("worker");
        seen_there = verdict::context_note();
    }).join();
    EXPECT_EQ(seen_there, "\ncontext:\n  worker");
    EXPECT_EQ(verdict::context_note(), "\ncontext:\n  main thread");
}

TEST(Context, ALineBreakInAnEntryKeepsItsIndent) {
    const verdict::ScopedContext entry("first\nsecond");
    EXPECT_EQ(verdict::context_note(), "\ncontext:\n  first\n  second");
}

TEST(TextMatchers, MatchAsTheirNamesSay) {
    using verdict::detail::text_matches;
    struct Case {
        std::string text;
        verdict::TextMatcher matcher;
        bool matches;
    };
    // The pattern "(" is not a valid regular expression. It has to count as no match, even against
    // the same text, and must not throw. An empty text contains the empty pattern.
    const Case cases[] = {
        {"Depot North", verdict::contains("pot N"), true},
        {"Depot North", verdict::contains("South"), false},
        {"Depot North", verdict::starts_with("Depot"), true},
        {"Depot North", verdict::starts_with("North"), false},
        {"Depot North", verdict::ends_with("North"), true},
        {"Depot North", verdict::ends_with("Depot"), false},
        {"12 parcels", verdict::matches("[0-9]+ parcels?"), true},
        // The whole text, not a part of it.
        {"12 parcels left", verdict::matches("[0-9]+ parcels?"), false},
        {"(", verdict::matches("("), false},
        {"", verdict::contains(""), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_matches(c.text, c.matcher), c.matches)
            << c.text << " / " << c.matcher.pattern;
    }
}

}  // namespace
