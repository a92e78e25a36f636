// Every shell session the manual shows is run against the program it names,
// and its output must be what the page says. A session is a fenced block of
// `$ command` lines, each followed by its output, after a line
// `<!-- session: NAME.cpp -->`, where `./my_tests` stands for that example
// (built as docs_example_NAME), or `<!-- session: dashboard_edit_integration_tests -->`.
// Commands that run a test program must be shown this way.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "process.hpp"

namespace {

namespace fs = std::filesystem;

struct Command {
    std::string page;
    std::size_t line = 0;
    std::string program;  // an example's name with .cpp, or the integration executable's
    std::string text;
    std::string expected;
};

struct Manual {
    std::vector<Command> commands;
    std::vector<std::string> problems;
};

bool runs_a_program(const std::string& line) {
    static const std::regex program(R"(^(\$ )?([A-Z_]+=\S* )*\./[a-z_]*tests\b)");
    return std::regex_search(line, program);
}

// Reads the sessions of one page; a block that runs a program without being
// a session is a problem.
void read_page(const fs::path& path, const std::string& name, Manual& manual) {
    std::ifstream file(path);
    std::optional<std::string> session;  // from the marker just before a block
    bool in_block = false;
    std::optional<std::string> block_session;
    std::optional<std::size_t> current;  // the command whose output follows
    std::size_t number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        if (!in_block) {
            static const std::regex marker(R"(^<!-- session: ([A-Za-z_0-9]+(\.cpp)?) -->$)");
            std::smatch match;
            if (std::regex_match(line, match, marker)) {
                session = match[1];
            } else if (line.starts_with("```")) {
                in_block = true;
                block_session = session;
                session.reset();
                current.reset();
            } else if (!line.empty()) {
                session.reset();
            }
            continue;
        }
        if (line == "```") {
            in_block = false;
            continue;
        }
        const std::string where = name + ":" + std::to_string(number);
        if (!block_session) {
            if (runs_a_program(line)) {
                manual.problems.push_back(where + ": a command without its session: " + line);
            }
            continue;
        }
        if (line.starts_with("$ ")) {
            current = manual.commands.size();
            manual.commands.push_back({name, number, *block_session, line.substr(2), ""});
        } else if (!current) {
            manual.problems.push_back(where + ": output before any command");
        } else {
            manual.commands[*current].expected += line + "\n";
        }
    }
}

Manual read_manual() {
    Manual manual;
    std::vector<fs::path> pages{fs::path(SOURCE_ROOT) / "README.md"};
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_ROOT) / "docs")) {
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    }
    for (const fs::path& page : pages) read_page(page, page.filename().string(), manual);
    return manual;
}

// What varies from run to run: times and thread ids.
std::string steady(const std::string& text) {
    static const std::regex finished(R"(finished in \d+\.\d+s)");
    static const std::regex time(R"re(time="[0-9.]+")re");
    static const std::regex thread(R"(' \(\d+\) panicked)");
    std::string out = std::regex_replace(text, finished, "finished in <time>s");
    out = std::regex_replace(out, time, R"(time="<time>")");
    return std::regex_replace(out, thread, "' (<id>) panicked");
}

// The command as a shell runs it, with the program's path in place of its
// name: ./my_tests for an example.
std::string with_program(const Command& command) {
    const std::string integration = "dashboard_edit_integration_tests";
    if (command.program == integration) {
        return std::regex_replace(command.text, std::regex(R"(\./)" + integration + R"(\b)"),
                                  INTEGRATION_EXECUTABLE);
    }
    const fs::path example = fs::path(command.program).stem();
    const std::string program =
        (fs::path(EXAMPLES_DIR) / ("docs_example_" + example.string())).string();
    return std::regex_replace(command.text, std::regex(R"(\./my_tests\b)"), program);
}

TEST(ShellSessions, EveryCommandThatRunsATestProgramIsASession) {
    const Manual manual = read_manual();
    for (const std::string& problem : manual.problems) ADD_FAILURE() << problem;
    EXPECT_FALSE(manual.commands.empty());
}

TEST(ShellSessions, EachCommandPrintsWhatItsPageShows) {
    test_support::ProcessOptions options;
    for (const char* name : {"VERDICT_NOCAPTURE", "VERDICT_SHUFFLE", "VERDICT_SHUFFLE_SEED",
                             "VERDICT_UNSTABLE", "VERDICT_BACKTRACE", "VERDICT_ISOLATE",
                             "XML_OUTPUT_FILE", "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "TERM"}) {
        options.env[name] = std::nullopt;
    }
    // One thread: the result lines come in name order, as the pages show them.
    options.env["VERDICT_TEST_THREADS"] = "1";
    for (const Command& command : read_manual().commands) {
        SCOPED_TRACE(command.page + ":" + std::to_string(command.line) + ": $ " + command.text);
        const auto result =
            test_support::run_process({"/bin/sh", "-c", with_program(command)}, options);
        EXPECT_EQ(steady(result.out + result.err), steady(command.expected));
    }
}

}  // namespace
