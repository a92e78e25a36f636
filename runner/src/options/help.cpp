/*
 * Builds the help text: a usage line, an entry for each listed option in table order, then a fixed
 * explanation. help_text takes the wording from help_description, which depends on the entry kind,
 * and help_row sets the wrapped description beside the option part. The wrapping goes through
 * description_rows, which cuts at line breaks, and wrap_line, which refills a line word by word.
 * No state is kept between calls.
 */
#include "options/help.hpp"

#include <string>
#include <utility>
#include <vector>

#include "options/option_table.hpp"
#include "text/utf8.hpp"
#include "text/words.hpp"

namespace verdict {
namespace {

// Together these make 78, the widest a description line gets unless a single word is longer than
// 54 characters.
constexpr std::size_t description_column = 24;
constexpr std::size_t description_width = 54;

constexpr std::string_view explanation =
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    VERDICT_TEST(name) { ... }\n"
    "        Defines the function `name` as a test: it passes when it returns\n"
    "        without a failed check and without throwing.\n"
    "\n"
    "    VERDICT_BENCH(name) { b.iter(...); }\n"
    "        Defines the function `name` as a benchmark. With --bench the code\n"
    "        handed to `b.iter` is measured; otherwise it runs as a plain test.\n"
    "\n"
    "    VERDICT_TEST(name, verdict::should_panic()) { ... }\n"
    "        Defines a test expected to fail: it passes only when a check in it\n"
    "        fails or it throws. With verdict::should_panic(\"text\") the failure\n"
    "        text must also contain \"text\".\n"
    "\n"
    "    VERDICT_TEST(name, verdict::ignore()) { ... }\n"
    "        Defines a test that is ignored: it runs only with --ignored or\n"
    "        --include-ignored. verdict::ignore(\"reason\") also records why.\n";

// The words are views into the characters of `line`, which must outlive them. The loop relies on
// trim() removing whatever is_space() accepts at the front: a leading space left in place would
// give an empty word and no progress.
[[nodiscard]] std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    while (true) {
        line = trim(line);
        if (line.empty()) return words;
        std::size_t end = 0;
        while (end < line.size() && !is_space(line[end])) ++end;
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
}

// A word that does not fit starts a new row; a word wider than a row gets a
// row of its own.
void wrap_line(std::string_view line, std::vector<std::string>& rows) {
    std::string row;
    std::size_t width = 0;
    for (const std::string_view word : split_words(line)) {
        const std::size_t word_width = utf8::length(word);
        // The 1 is the joining space: at width 48 a word of 5 makes 54 and fits, a word of 6 makes
        // 55 and moves on. An empty row skips the test, so an overlong word does not push an empty
        // row before itself.
        if (!row.empty() && width + 1 + word_width > description_width) {
            rows.push_back(std::move(row));
            // A moved-from string has unspecified contents, so it must be cleared before it is
            // reused.
            row.clear();
            width = 0;
        }
        if (!row.empty()) {
            row += ' ';
            ++width;
        }
        row += word;
        width += word_width;
    }
    // A line without words adds no row, so blank lines between paragraphs of a description do not
    // appear in the help.
    if (!row.empty()) rows.push_back(std::move(row));
}

[[nodiscard]] std::vector<std::string> description_rows(std::string_view description) {
    std::vector<std::string> rows;
    std::string_view rest = trim(description);
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        // Without a line break `newline` is npos, and substr() then takes all that is left.
        wrap_line(rest.substr(0, newline), rows);
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
    }
    return rows;
}

}  // namespace

std::string help_row(std::optional<char> short_name, std::string_view long_name,
                     std::string_view value_placeholder, std::string_view description) {
    std::string row = "    ";
    if (short_name) {
        row += '-';
        row += *short_name;
        row += long_name.empty() ? " " : ", ";
    } else {
        // As wide as "-h, ", so long names line up whether or not there is a letter.
        row += "    ";
    }
    if (!long_name.empty()) {
        row.append("--").append(long_name).append(" ");
    }
    row += value_placeholder;
    const std::size_t width = utf8::length(row);
    const std::string indent(description_column, ' ');
    // "-Z unstable-options" with its indent is 23 wide and gets one space; "--shuffle-seed SEED"
    // comes to 27 and sends its description to the next line. A width of exactly 24 also breaks,
    // as no gap would remain.
    if (width < description_column) {
        row.append(description_column - width, ' ');
    } else {
        row.append("\n").append(indent);
    }
    const std::vector<std::string> rows = description_rows(description);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) row.append("\n").append(indent);
        row += rows[i];
    }
    return row;
}

std::string help_text(std::string_view program_name, EntryKind entry) {
    std::string text = "Usage: ";
    text.append(program_name).append(" [OPTIONS] [FILTERS...]\n\nOptions:\n");
    for (const OptionInfo& option : option_table()) {
        // An unlisted option such as "nocapture" is left out here but stays in the table, so
        // lookups still find it.
        if (!option.listed) continue;
        text.append(help_row(option.short_name, option.long_name, option.placeholder,
                             help_description(option, entry)));
        text += '\n';
    }
    // The last entry has already ended its line, so these two breaks show as two blank lines.
    text.append("\n\n").append(explanation);
    return text;
}

}  // namespace verdict
