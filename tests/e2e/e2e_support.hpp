#pragma once

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"

namespace e2e {

inline const std::string executable = EXECUTABLE_PATH;
inline const std::string mutant_dir = MUTANT_DIR;
inline const std::string source_root = SOURCE_ROOT;
inline const std::string test_file = "crates/app/tests/dashboard_edit_integration_tests.cpp";

inline const std::string note_test =
    "note_edit_roundtrip_note_content_flows_from_edit_through_dispatch_to_client";
inline const std::string summary_test =
    "recipient_summary_data_flows_from_client_trait_to_app_layer";

inline const std::string backtrace_note =
    "note: run with `VERDICT_BACKTRACE=1` environment variable to display a backtrace";

// Settings that would change a report; every run starts without them.
inline test_support::ProcessOptions clean_options() {
    test_support::ProcessOptions options;
    for (const char* name :
         {"VERDICT_TEST_THREADS", "VERDICT_NOCAPTURE", "VERDICT_SHUFFLE", "VERDICT_SHUFFLE_SEED",
          "VERDICT_TEST_TIME_UNIT", "VERDICT_TEST_TIME_INTEGRATION", "VERDICT_TEST_TIME_EXAMPLE",
          "VERDICT_UNSTABLE", "VERDICT_BACKTRACE", "VERDICT_TAGS", "VERDICT_LIST_TAGS"}) {
        options.env[name] = std::nullopt;
    }
    return options;
}

inline test_support::ProcessResult run(const std::string& path, std::vector<std::string> args,
                                       test_support::ProcessOptions options = clean_options()) {
    args.insert(args.begin(), path);
    return test_support::run_process(args, options);
}

// The test file's lines; `root` names a copy of the tree, such as a mutant's.
inline std::vector<std::string> source_lines(const std::string& root = source_root) {
    std::ifstream file(root + "/" + test_file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

struct Position {
    std::size_t line = 0;
    std::size_t column = 0;
};

// Where `token` stands on the nearest line at or above the first line that
// holds `anchor`; `skip` characters past the token's start.
inline Position find_in_source(const std::string& root, const std::string& anchor,
                               const std::string& token, std::size_t skip = 0) {
    const std::vector<std::string> lines = source_lines(root);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(anchor) == std::string::npos) continue;
        for (std::size_t j = i + 1; j-- > 0;) {
            const auto at = lines[j].find(token);
            if (at != std::string::npos) return {j + 1, at + 1 + skip};
        }
    }
    return {};
}

// The source tree a mutant was built from.
inline std::string mutant_root(const std::string& mutant) {
    return mutant_dir + "/mutants/" + mutant;
}

inline bool matches(const std::string& text, const std::string& pattern) {
    return std::regex_match(text, std::regex(pattern));
}

inline std::string escape_regex(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

}  // namespace e2e
