#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <utility>

namespace test_support {

// What a death's standard error must match, as an ECMAScript regex: on
// Windows GoogleTest's own regexes are its simple form, which has no [].
class MatchesRegex : public testing::MatcherInterface<const std::string&> {
  public:
    explicit MatchesRegex(std::string pattern) : pattern_(std::move(pattern)) {}
    bool MatchAndExplain(const std::string& text, testing::MatchResultListener*) const override {
        return std::regex_search(text, std::regex(pattern_));
    }
    void DescribeTo(std::ostream* out) const override { *out << "matches " << pattern_; }

  private:
    std::string pattern_;
};

// GoogleTest's matcher takes the interface it is given to own.
inline testing::Matcher<const std::string&> matches_regex(std::string pattern) {
    return testing::MakeMatcher(new MatchesRegex(std::move(pattern)));
}

}  // namespace test_support
