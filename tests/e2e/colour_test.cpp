// Colour on terminals: when it is on, and the bytes that make it.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "e2e_support.hpp"

namespace {

using namespace e2e;

// What the terminal database's own tool prints for a capability.
std::string tput(const std::string& term, const std::string& capability) {
    // The words go unquoted into a shell command, so `capability` may carry its own argument:
    // "setaf 2" reaches tput as two words.
    const std::string command = "tput -T " + term + " " + capability;
    // The deleter is pclose rather than fclose, because a stream from popen must also wait for its
    // child process.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    std::string out;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, got);
    return out;
}

const std::string term = "xterm-256color";

// The terminal type is fixed and both TERMINFO variables are removed, so the runner's bytes don't
// depend on the terminal or private database of whoever starts the tests.
test_support::ProcessOptions with_term(bool terminal) {
    auto options = clean_options();
    options.env["TERM"] = term;
    options.env["TERMINFO"] = std::nullopt;
    options.env["TERMINFO_DIRS"] = std::nullopt;
    options.terminal = terminal;
    return options;
}

constexpr const char* no_tput = "the expected bytes come from ncurses' tput, which Windows lacks";

// The colour is an ANSI number, here 2 for green and 1 for red. "setaf" switches it on before the
// word and "sgr0" resets all attributes after it.
std::string coloured(const std::string& word, int colour) {
    return tput(term, "setaf " + std::to_string(colour)) + word + tput(term, "sgr0");
}

TEST(Colour, AutoColoursOnATerminal) {
    if (test_support::runs_windows_programs()) {
        GTEST_SKIP() << "Windows has no pseudo-terminal, and " << no_tput;
    }
    const auto result = run(executable, {"--test-threads", "1"}, with_term(true));
    EXPECT_EQ(result.status, 0);
    // A pseudo-terminal turns each "\n" into "\r\n", so the reset sequence must be followed by
    // both characters. The summary check below stops before its line end and needs neither.
    EXPECT_NE(result.out.find("... " + coloured("ok", 2) + "\r\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("test result: " + coloured("ok", 2) + ". 2 passed"),
              std::string::npos);
}

TEST(Colour, NeverAndAutoWithoutCaptureWriteNoColour) {
    if (test_support::runs_windows_programs()) GTEST_SKIP() << "Windows has no pseudo-terminal";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--color", "never"}, std::vector<std::string>{"--no-capture"}}) {
        // Both runs get a terminal, so the missing colour comes from the arguments and not from
        // the kind of output.
        const auto result = run(executable, args, with_term(true));
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("test result: ok."), std::string::npos) << result.out;
        // Each escape sequence starts with the ESC byte, so finding none rules out every colour
        // and reset at once.
        EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    }
}

TEST(Colour, AlwaysColoursIntoAPipe) {
    if (test_support::runs_windows_programs()) GTEST_SKIP() << no_tput;
    const auto result = run(executable, {"--color", "always"}, with_term(false));
    EXPECT_NE(result.out.find("test result: " + coloured("ok", 2) + ". 2 passed"),
              std::string::npos)
        << result.out;
    // This executable has a failing test, which gives the red word. Its line ends in a plain "\n"
    // because the output is a pipe here.
    const auto failing = run(mutant_dir + "/mutant_summary_date_lost",
                             {"--color", "always", "--test-threads", "1"}, with_term(false));
    EXPECT_NE(failing.out.find("... " + coloured("FAILED", 1) + "\n"), std::string::npos)
        << failing.out;
}

TEST(Colour, ListingsAndMachineReadableFormatsStayPlain) {
    auto options = with_term(false);
    // The json and junit formats are experimental: they need this variable as well as the `-Z
    // unstable-options` in their rows.
    options.env["VERDICT_UNSTABLE"] = "1";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--color", "always", "--list"},
          std::vector<std::string>{"--color", "always", "-Z", "unstable-options", "--format",
                                   "json"},
          std::vector<std::string>{"--color", "always", "-Z", "unstable-options", "--format",
                                   "junit"}}) {
        const auto result = run(executable, args, options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    }
}

TEST(Colour, MinttyFallbackWhenTheTerminalHasNoEntry) {
    // This starts from clean_options() and not with_term(), since TERM must name a terminal the
    // database lacks. The expected bytes are then the fixed ones written out below, so tput isn't
    // needed.
    auto options = clean_options();
    options.env["TERM"] = "no-such-terminal";
    options.env["MSYSCON"] = "mintty.exe";
    const auto result = run(executable, {"--color", "always"}, options);
    EXPECT_NE(result.out.find("test result: \x1b[32mok\x1b[0m. 2 passed"), std::string::npos)
        << result.out;

    // Only MSYSCON changes between the two runs. Without it there is no source for the colour
    // bytes, and even `--color always` writes plain text.
    options.env["MSYSCON"] = std::nullopt;
    const auto plain = run(executable, {"--color", "always"}, options);
    EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
}

}  // namespace
