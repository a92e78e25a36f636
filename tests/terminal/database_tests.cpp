/*
 * Checks how a terminal name and an environment lead to a terminfo entry: the directories
 * searched, the names accepted, the two file layouts and the files passed over. Most lookup tests
 * build small databases in scratch folders, storing different fixtures under the same name
 * "probe". They then compare the colour count from colours_found, which tells which file won.
 * Environments are passed in as maps, so each case states the settings it depends on.
 */
#include "terminal/database.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "read_file.hpp"
#include "scratch_dir.hpp"
#include "support.hpp"

namespace verdict::terminal {
namespace {

using test_support::read_file;
using test_support::ScratchDir;
using testing::environment;
using testing::fixture;
using testing::write_file;

// The order counts, since the tests compare whole lists.
const std::vector<std::string> system_directories = {
    "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/boot/system/data/terminfo"};

// Puts the directories expected from the environment ahead of the system ones.
std::vector<std::string> plus_system(std::vector<std::string> first) {
    first.insert(first.end(), system_directories.begin(), system_directories.end());
    return first;
}

TEST(TerminfoDirectories, FollowTheEnvironmentInOrder) {
    struct Case {
        std::map<std::string, std::string, std::less<>> env;
        std::vector<std::string> expected;
    };
    // An empty TERMINFO or HOME counts as unset, but an empty TERMINFO_DIRS does not: each empty
    // item in it stands for /usr/share/terminfo. So "/a::/b" gives three directories with that one
    // in the middle, and "" gives that one alone.
    const std::vector<Case> cases = {
        {{}, system_directories},
        {{{"HOME", "/h"}}, plus_system({"/h/.terminfo"})},
        {{{"TERMINFO", "/t"}, {"HOME", "/h"}}, plus_system({"/t", "/h/.terminfo"})},
        {{{"TERMINFO", ""}, {"HOME", ""}}, system_directories},
        // TERMINFO_DIRS replaces $HOME/.terminfo and the system directories.
        {{{"TERMINFO_DIRS", "/a::/b"}, {"HOME", "/h"}}, {"/a", "/usr/share/terminfo", "/b"}},
        {{{"TERMINFO", "/t"}, {"TERMINFO_DIRS", "/a:"}}, {"/t", "/a", "/usr/share/terminfo"}},
        {{{"TERMINFO_DIRS", ""}}, {"/usr/share/terminfo"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminfo_directories(environment(c.env)), c.expected);
    }
}

TEST(TerminalNames, OnlyPlainFileNamesAreSafe) {
    // Leading dots are fine as long as the whole name is not "." or "..".
    for (const std::string_view name : {"xterm", "xterm-256color", ".hidden", "..x", "a.b"}) {
        EXPECT_TRUE(is_safe_terminal_name(name)) << name;
    }
    for (const std::string_view name : {"", ".", "..", "../secret", "a/b", "/etc/passwd", "x/"}) {
        EXPECT_FALSE(is_safe_terminal_name(name)) << name;
        // A refused name yields no candidate path at all, so a lookup has nothing to open.
        EXPECT_TRUE(entry_paths("/d", name).empty()) << name;
    }
    // The explicit length of 8 keeps the null and the "/x" behind it. Without it the view would
    // end at "xterm", which is accepted.
    EXPECT_FALSE(is_safe_terminal_name(std::string_view("xterm\0/x", 8)));
}

TEST(TerminalNames, EntryLiesUnderItsFirstLetterOrItsHexCode) {
    // The letter's path comes before the hex one; "x" is 0x78.
    EXPECT_EQ(entry_paths("/d", "xterm"), (std::vector<std::string>{"/d/x/xterm", "/d/78/xterm"}));
    EXPECT_EQ(entry_paths("/d", "Eterm"), (std::vector<std::string>{"/d/E/Eterm", "/d/45/Eterm"}));
    // The first byte decides, not the first character: this name starts with a two-byte UTF-8
    // letter, and its first byte 0xc3 must give "c3" without sign extension.
    EXPECT_EQ(entry_paths("/d", "\xc3\xa9t"),
              (std::vector<std::string>{"/d/\xc3/\xc3\xa9t", "/d/c3/\xc3\xa9t"}));
}

// probe has 8 colours and probe-2 has 2, so the colour count shows which file
// a lookup found.
std::optional<std::int32_t> colours_found(std::string_view name,
                                          std::map<std::string, std::string, std::less<>> env) {
    // The result is nullopt when no directory holds a usable entry.
    const auto entry = find_terminfo(name, environment(std::move(env)));
    if (!entry) return std::nullopt;
    return number_at(*entry, capability::max_colors);
}

TEST(TerminfoLookup, FindsEitherLayoutLetterFirst) {
    const ScratchDir both;
    // The two layouts hold different entries, so 8 colours prove that the letter's folder is tried
    // first. 0x70 is "p".
    write_file(both.path() / "p" / "probe", read_file(fixture("probe")));
    write_file(both.path() / "70" / "probe", read_file(fixture("probe-2")));
    const ScratchDir hex_only;
    write_file(hex_only.path() / "70" / "probe", read_file(fixture("probe-2")));
    // An empty home keeps the real one out of the lookup.
    const ScratchDir home;

    EXPECT_EQ(colours_found("probe",
                            {{"TERMINFO", both.path().string()}, {"HOME", home.path().string()}}),
              8);
    EXPECT_EQ(colours_found("probe", {{"TERMINFO", hex_only.path().string()},
                                      {"HOME", home.path().string()}}),
              2);
    // With no scratch entry to find, the lookup fails, which shows that the results above did not
    // come from a system directory.
    EXPECT_EQ(colours_found("probe", {{"HOME", home.path().string()}}), std::nullopt);
}

TEST(TerminfoLookup, HonoursTerminfoAndHome) {
    const ScratchDir home;
    // The file is named "probe" although its content is probe-2, because a lookup goes by path.
    write_file(home.path() / ".terminfo" / "p" / "probe", read_file(fixture("probe-2")));
    const ScratchDir own;
    write_file(own.path() / "p" / "probe", read_file(fixture("probe-direct")));

    EXPECT_EQ(colours_found("probe", {{"HOME", home.path().string()}}), 2);
    // TERMINFO comes before everything else.
    EXPECT_EQ(
        colours_found("probe", {{"TERMINFO", own.path().string()}, {"HOME", home.path().string()}}),
        0x1000000);
}

// TERMINFO_DIRS separates its folders with ':', which also stands after the
// drive letter of every absolute Windows path.
constexpr const char* no_windows_dirs_list =
    "TERMINFO_DIRS is ':'-separated, which splits a Windows path at its drive letter";

TEST(TerminfoLookup, HonoursTerminfoDirs) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so the rest is compiled on Windows but not run.
    GTEST_SKIP() << no_windows_dirs_list;
#endif
    // Listed first, so that finding the entry shows the search going on past a folder without it.
    const ScratchDir empty;
    const ScratchDir listed;
    write_file(listed.path() / "p" / "probe", read_file(fixture("probe")));
    const ScratchDir home;
    write_file(home.path() / ".terminfo" / "p" / "probe", read_file(fixture("probe-2")));
    const ScratchDir own;
    write_file(own.path() / "p" / "probe", read_file(fixture("probe-direct")));
    const std::string dirs = empty.path().string() + ":" + listed.path().string();

    // 8 and not 2: the listed folder wins over the entry under HOME.
    EXPECT_EQ(colours_found("probe", {{"TERMINFO_DIRS", dirs}, {"HOME", home.path().string()}}), 8);
    // HOME does hold an entry here, so nullopt shows that TERMINFO_DIRS replaces it rather than
    // preceding it.
    EXPECT_EQ(colours_found("probe", {{"TERMINFO_DIRS", empty.path().string()},
                                      {"HOME", home.path().string()}}),
              std::nullopt);
    // TERMINFO comes before everything else.
    EXPECT_EQ(colours_found("probe", {{"TERMINFO", own.path().string()}, {"TERMINFO_DIRS", dirs}}),
              0x1000000);
}

TEST(TerminfoLookup, EmptyTerminfoDirsItemIsTheSystemDirectory) {
#ifdef _WIN32
    GTEST_SKIP() << no_windows_dirs_list;
#endif
    // This test needs the installed database. The expected count is read from the same file, so it
    // does not depend on which version is installed.
    const auto system = read_entry_file("/usr/share/terminfo/x/xterm-direct");
    ASSERT_TRUE(system.has_value()) << "the terminfo database (ncurses-term) is not installed";
    const ScratchDir empty;
    const auto colours =
        std::get<Terminfo>(parse_terminfo(*system)).numbers[capability::max_colors];

    // The ":" at the end adds an empty item, which leads to the system directory. Without it,
    // below, just the empty folder is searched.
    EXPECT_EQ(colours_found("xterm-direct", {{"TERMINFO_DIRS", empty.path().string() + ":"}}),
              colours);
    EXPECT_EQ(colours_found("xterm-direct", {{"TERMINFO_DIRS", empty.path().string()}}),
              std::nullopt);
}

TEST(TerminfoLookup, PassesOverWhatIsNotAnEntry) {
    const ScratchDir home;
    write_file(home.path() / ".terminfo" / "p" / "probe", read_file(fixture("probe")));
    const std::map<std::string, std::string, std::less<>> base = {{"HOME", home.path().string()}};

    const ScratchDir damaged;
    // Cut to 100 bytes, the entry is no longer complete. A result of 2 would mean that it was used
    // all the same.
    write_file(damaged.path() / "p" / "probe", read_file(fixture("probe-2")).substr(0, 100));
    const ScratchDir directory;
    // Here a directory stands where the entry file should be.
    std::filesystem::create_directories(directory.path() / "p" / "probe");

    for (const auto* first : {&damaged, &directory}) {
        auto env = base;
        // TERMINFO is searched before HOME, so the unusable candidate is met first and 8 shows
        // that the search went on.
        env["TERMINFO"] = first->path().string();
        EXPECT_EQ(colours_found("probe", env), 8) << first->path();
    }
}

TEST(TerminfoLookup, PassesOverAPipe) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no named pipes in the file system (mkfifo)";
#else
    const ScratchDir home;
    write_file(home.path() / ".terminfo" / "p" / "probe", read_file(fixture("probe")));
    // A pipe would block the reader forever if it were opened.
    const ScratchDir pipe;
    // mkfifo does not create parent folders.
    std::filesystem::create_directories(pipe.path() / "p");
    ASSERT_EQ(::mkfifo((pipe.path() / "p" / "probe").c_str(), 0600), 0);

    EXPECT_EQ(colours_found("probe",
                            {{"HOME", home.path().string()}, {"TERMINFO", pipe.path().string()}}),
              8);
#endif
}

TEST(TerminfoLookup, OversizedFilesAreNotRead) {
    const ScratchDir dir;
    const std::string entry = read_file(fixture("probe"));
    // Null bytes pad the entry to exactly the largest size accepted, and the next file is one byte
    // longer, so both sides of the limit are tested.
    write_file(dir.path() / "full", entry + std::string(max_entry_size - entry.size(), '\0'));
    write_file(dir.path() / "over", entry + std::string(max_entry_size + 1 - entry.size(), '\0'));

    // If the file were refused, value_or would make this a failed comparison with 0 instead of an
    // exception.
    EXPECT_EQ(read_entry_file((dir.path() / "full").string()).value_or("").size(), max_entry_size);
    EXPECT_EQ(read_entry_file((dir.path() / "over").string()), std::nullopt);
    EXPECT_EQ(read_entry_file((dir.path() / "missing").string()), std::nullopt);
}

// A terminal name must not reach a file outside the searched directories.
TEST(TerminfoLookup, NameCannotLeaveTheDirectory) {
    const ScratchDir dir;
    // A valid entry, so that a lookup which did reach it would return 8 instead of nullopt.
    write_file(dir.path() / "secret", read_file(fixture("probe")));
    // The folders must exist for the path through db/p/p to resolve; otherwise the lookup could
    // miss for that reason alone.
    std::filesystem::create_directories(dir.path() / "db" / "p" / "p");
    const std::string db = (dir.path() / "db").string();

    // db/./../secret and db/p/p/../../../secret are both dir/secret.
    EXPECT_EQ(colours_found("../secret", {{"TERMINFO", db}}), std::nullopt);
    EXPECT_EQ(colours_found("p/../../../secret", {{"TERMINFO", db}}), std::nullopt);
    // Confirms that the path does lead to the entry, so the nullopt above comes from refusing the
    // name.
    EXPECT_TRUE(std::filesystem::exists(db + "/p/p/../../../secret"));
}

}  // namespace
}  // namespace verdict::terminal
