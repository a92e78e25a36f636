/*
 * Chooses which registered tests a run takes and can shuffle them repeatably. Selection copies
 * each descriptor that passes a chain of tests on name, tags and flags, so the registered span is
 * never changed. Shuffling then works on such a vector, drawing each step from a chain of hashes
 * that starts at the seed and mixes in a digest of the names.
 */
#include "selection/selection.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "selection/siphash.hpp"

namespace verdict {
namespace {

bool matches(std::string_view name, std::string_view filter, bool exact) {
    return exact ? name == filter : name.find(filter) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& filters, bool exact) {
    return std::any_of(filters.begin(), filters.end(),
                       [&](const std::string& filter) { return matches(name, filter, exact); });
}

bool has_tag(std::string_view tags, std::string_view tag) {
    // Tags are separated by one space: "slow net" is compared as "slow", then as "net". Whole
    // items must match, so "net" does not find "network".
    while (!tags.empty()) {
        const std::size_t end = tags.find(' ');
        if (tags.substr(0, end) == tag) return true;
        tags.remove_prefix(end == std::string_view::npos ? tags.size() : end + 1);
    }
    return false;
}

bool has_any_tag(std::string_view tags, const std::vector<std::string>& wanted) {
    return std::any_of(wanted.begin(), wanted.end(),
                       [&](const std::string& tag) { return has_tag(tags, tag); });
}

bool selected(const TestDescriptor& test, const Options& options) {
    // An empty filter list means no restriction and needs its own check, because matches_any on an
    // empty list is false.
    if (!options.filters.empty() && !matches_any(test.name, options.filters, options.exact)) {
        return false;
    }
    if (!options.tags.empty() && !has_any_tag(test.tags, options.tags)) return false;
    if (has_any_tag(test.tags, options.skip_tags)) return false;
    if (matches_any(test.name, options.skip, options.exact)) return false;
    if (options.exclude_should_panic && test.expected_failure.expected()) return false;
    return options.run_ignored != RunIgnored::Only || test.ignore;
}

std::uint64_t hash_names(const std::vector<TestDescriptor>& tests) {
    SipHasher13 hasher;
    hasher.write_u64(tests.size());
    for (const TestDescriptor& test : tests) {
        // The leading word and the closing 0xFF mark where each name ends, so "ab", "c" and "a",
        // "bc" feed different bytes.
        hasher.write_u64(0);
        hasher.write(test.name);
        hasher.write_u8(0xFF);
    }
    return hasher.finish();
}

std::uint64_t next_state(std::uint64_t state, std::uint64_t names_hash) {
    SipHasher13 hasher;
    hasher.write_u64(state);
    hasher.write_u64(names_hash);
    return hasher.finish();
}

}  // namespace

Selection select_tests(std::span<const TestDescriptor> registered, const Options& options) {
    Selection selection;
    selection.tests.reserve(registered.size());
    for (const TestDescriptor& test : registered) {
        if (!selected(test, options)) continue;
        TestDescriptor& kept = selection.tests.emplace_back(test);
        // The flag is cleared on the copy only, after selected() has read the original.
        if (options.run_ignored != RunIgnored::No) kept.ignore = false;
    }
    selection.filtered_out = registered.size() - selection.tests.size();
    return selection;
}

void shuffle_tests(std::vector<TestDescriptor>& tests, std::uint64_t seed) {
    // Hashed once before the first swap, since the digest depends on the order of the names.
    const std::uint64_t names_hash = hash_names(tests);
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        state = next_state(state, names_hash);
        const std::size_t remaining = tests.size() - i;
        // Position i receives one of the tests from i to the end. `remaining` is at least 1 here,
        // so the modulo never divides by zero.
        std::swap(tests[i], tests[i + static_cast<std::size_t>(state % remaining)]);
    }
}

}  // namespace verdict
