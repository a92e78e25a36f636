// The palette agrees with tput, the reference reader, on every coloured entry
// of this machine's terminfo database.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.hpp"
#include "support.hpp"
#include "terminal/database.hpp"
#include "terminal/palette.hpp"

// POSIX leaves it to the program to declare environ; Tput reads it to build the environment its
// children get.
extern char** environ;

namespace verdict::terminal {
namespace {

using test_support::ScratchDir;
using testing::environment;

// Owns one file descriptor and closes it on destruction; a negative number means none is held.
// Copies are deleted because two owners would close the same number twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    // Closes ahead of destruction. Storing -1 keeps the destructor from closing the number again,
    // when another thread's pipe might already have it.
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Ties destroy to init, so each return path of Tput::run releases the actions. The object is not
// copyable because POSIX does not define a copy of the underlying type.
class FileActions {
  public:
    FileActions() { ::posix_spawn_file_actions_init(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    [[nodiscard]] posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

// A default Output, with status -1 and no bytes, is what run returns when the pipe or the spawn
// fails.
struct Output {
    int status = -1;  // exit status; -1 when tput did not run or exit normally
    std::string bytes;
};

// Runs tput with the given environment, returning what it wrote to stdout.
class Tput {
  public:
    explicit Tput(const std::string& home) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            // "TERM=xterm" gives the name "TERM"; an entry without "=" is taken whole, as find
            // then returns npos.
            const auto name = text.substr(0, text.find('='));
            // The first three could lead tput to other databases, the user's own included, and the
            // terminal is named with -T instead of TERM. HOME is set anew below.
            if (name != "TERMINFO" && name != "TERMINFO_DIRS" && name != "HOME" && name != "TERM") {
                environment_.emplace_back(text);
            }
        }
        environment_.push_back("HOME=" + home);
    }

    // Spawns tput with its stdout on a pipe, reads to the end, then collects the exit status. It
    // changes no member, so several threads can run the same Tput at once.
    [[nodiscard]] Output run(const std::vector<std::string>& arguments) const {
        std::vector<std::string> storage = {"tput"};
        storage.insert(storage.end(), arguments.begin(), arguments.end());
        // The pointers lead into storage and environment_, so both must stay unchanged until the
        // spawn call has returned.
        const auto argv = pointers(storage);
        const auto envp = pointers(environment_);

        int ends[2];
        // Close-on-exec keeps both ends out of children that other threads spawn meanwhile; one
        // holding the write end would delay the end of file here. The dup2 copy made for this
        // child's stdout does not carry the flag.
        if (::pipe2(ends, O_CLOEXEC) != 0) return {};
        Descriptor reader(ends[0]);
        Descriptor writer(ends[1]);
        FileActions actions;
        ::posix_spawn_file_actions_adddup2(actions.get(), writer.get(), STDOUT_FILENO);
        ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        // The error comes back as the return value, not through errno.
        if (::posix_spawnp(&child, "tput", actions.get(), nullptr, argv.data(), envp.data()) != 0) {
            return {};
        }
        // The parent's write end has to go before the loop: read returns 0 only once no writer is
        // left, so keeping it open would block forever.
        writer.reset();
        Output output;
        char buffer[4096];
        // Reading comes before waitpid, since a child that filled the pipe would block and never
        // exit.
        for (ssize_t got; (got = ::read(reader.get(), buffer, sizeof buffer)) != 0;) {
            if (got < 0) {
                if (errno == EINTR) continue;
                break;
            }
            output.bytes.append(buffer, static_cast<std::size_t>(got));
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal has no exit status, so it reports -1.
        output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return output;
    }

  private:
    // Builds the null-terminated array that posix_spawnp expects. The const_cast only satisfies
    // its signature, which takes char* although the strings are not modified.
    static std::vector<char*> pointers(const std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (const auto& text : strings) result.push_back(const_cast<char*>(text.c_str()));
        result.push_back(nullptr);
        return result;
    }

    std::vector<std::string> environment_;
};

// One name per distinct compiled file, in lookup order, so aliases of an entry
// are compared once.
std::vector<std::string> database_names() {
    std::vector<std::string> names;
    std::set<std::string> seen_names;
    std::set<std::filesystem::path> seen_files;
    for (const char* root : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code error;
        // With the error code, a root that does not exist gives an empty loop instead of an
        // exception.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
            if (!entry.is_regular_file()) continue;
            const auto name = entry.path().filename().string();
            // Entries lie exactly two levels down: /usr/share/terminfo/x/xterm has the root as its
            // grandparent. Files at any other depth are skipped.
            if (entry.path().parent_path().parent_path() != root || name == "README") continue;
            // Resolves symbolic links, so an alias linked to another entry yields the same path as
            // that entry.
            const auto file = std::filesystem::canonical(entry.path(), error);
            // A name found under an earlier root hides the same name under a later one, which
            // keeps the list in step with lookup order.
            if (!seen_names.insert(name).second || !seen_files.insert(file).second) continue;
            names.push_back(name);
        }
    }
    return names;
}

// Makes escape sequences readable in failure messages: the bytes of ESC [31m become \x1b[31m. The
// backslash is escaped too, as \x5c, so that literal text cannot pass for an escaped byte.
std::string visible(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
    }
    return text;
}

// Keeps "no colour" apart from an empty sequence, which would become an empty string.
std::optional<std::string> visible(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    return visible(std::string_view(*bytes));
}

// tput's exit status when a capability is absent. A string without
// parameters makes it read "1" as one more capability name (status 4), but the
// capability itself was written.
constexpr int absent = 1;
// tput refuses generic entries ("gn", such as "unknown"), which still describe
// a terminal for colour purposes.
constexpr int refused = 3;

// What tput writes for one entry, asked in the order the comparison needs it.
struct TputAnswers {
    Output count;
    int colors = 0;
    Output first;  // setaf 1
    // True when the entry has more than one colour and both setaf and setab; foreground and reset
    // are filled only then.
    bool coloured = false;
    std::map<int, Output> foreground;
    Output reset;
};

TputAnswers ask_tput(const Tput& tput, const std::string& name) {
    TputAnswers answers;
    answers.count = tput.run({"-T", name, "colors"});
    if (answers.count.status != 0) return answers;
    const auto& count = answers.count.bytes;
    // Parsing stops at the newline after the number. Text that is no number leaves colors at 0, so
    // the entry counts as uncoloured.
    std::from_chars(count.data(), count.data() + count.size(), answers.colors);
    // With at most one colour there is no colour 1 to ask for, so the answer is set to absent
    // without starting a process.
    answers.first = answers.colors > 1 ? tput.run({"-T", name, "setaf", "1"}) : Output{absent, {}};
    answers.coloured =
        answers.first.status != absent && tput.run({"-T", name, "setab", "1"}).status != absent;
    if (!answers.coloured) return answers;
    // Colour 1 is already in first. An entry with 4 colours is asked for 2 and 3 but not 6; the
    // test applies the same bound before it calls at().
    for (const int colour : {2, 3, 6}) {
        if (answers.colors > colour) {
            answers.foreground[colour] = tput.run({"-T", name, "setaf", std::to_string(colour)});
        }
    }
    answers.reset = tput.run({"-T", name, "sgr0"});
    return answers;
}

// Thousands of short tput runs: several at once, as each mostly waits for its
// process to start.
std::vector<TputAnswers> ask_tput(const Tput& tput, const std::vector<std::string>& names) {
    // Sized before the threads start, so each writes to elements of its own and nothing
    // reallocates under them.
    std::vector<TputAnswers> answers(names.size());
    std::atomic<std::size_t> next = 0;
    // std::thread, not std::jthread: libc++ 16 keeps the latter experimental.
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; ++i) {
        askers.emplace_back([&] {
            // The atomic increment hands each index to one thread only; a thread stops at the
            // first index past the end.
            for (std::size_t at; (at = next++) < names.size();) {
                answers[at] = ask_tput(tput, names[at]);
            }
        });
    }
    // The threads hold references to locals of this function, so they must all end before it
    // returns.
    for (std::thread& asker : askers) asker.join();
    return answers;
}

TEST(TputAgreement, EveryColouredEntryOfTheDatabase) {
    // Both tput and find_terminfo get this directory as HOME, so neither reads entries from the
    // user's own home.
    const ScratchDir home;
    const Tput tput(home.path());
    const auto names = database_names();
    const auto answers = ask_tput(tput, names);
    int compared = 0;
    int refused_by_tput = 0;
    for (std::size_t at = 0; at < names.size(); ++at) {
        const auto& name = names[at];
        const TputAnswers& tput_says = answers[at];
        SCOPED_TRACE(name);
        if (tput_says.count.status == refused) {
            ++refused_by_tput;
            continue;
        }
        ASSERT_EQ(tput_says.count.status, 0) << "tput did not run";
        const auto entry = find_terminfo(name, environment({{"HOME", home.path().string()}}));
        ASSERT_TRUE(entry.has_value());
        const Palette palette = palette_from(*entry);
        for (const int colour : {1, 2, 3, 6}) {
            // Where tput has no such colour the palette must offer none: with 2 colours, only
            // colour 1 is compared and 2, 3 and 6 must be nullopt.
            if (!tput_says.coloured || tput_says.colors <= colour) {
                EXPECT_EQ(palette.foreground(colour), std::nullopt) << "colour " << colour;
                continue;
            }
            const Output& expected =
                colour == 1 ? tput_says.first : tput_says.foreground.at(colour);
            EXPECT_EQ(visible(palette.foreground(colour)),
                      visible(std::string_view(expected.bytes)))
                << "colour " << colour;
        }
        if (!tput_says.coloured) continue;
        EXPECT_EQ(visible(std::string_view(palette.reset())),
                  visible(std::string_view(tput_says.reset.bytes)));
        ++compared;
    }
    std::cout << "compared " << compared << " coloured entries with tput (" << refused_by_tput
              << " generic entries refused by tput)\n";
    // Without a lower bound, an empty or tiny database would let the test pass after comparing
    // next to nothing.
    EXPECT_GE(compared, 100) << "the terminfo database (ncurses-term) seems to be missing";
}

}  // namespace
}  // namespace verdict::terminal
