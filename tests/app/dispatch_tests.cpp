/*
 * Checks CommandDispatcher against a SpyClient, which logs each call and answers edits with
 * success or with one chosen error text. The routing tests send a command through the dispatcher,
 * then compare both the spy's log and the returned outcome. The dispatcher works on the test's own
 * spy, not on a copy, so calls appear in its log and an error changed between two dispatches takes
 * effect. Further tests cover the conflict rule, the recipient id and independence between
 * dispatches.
 */
#include "app/commands.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "spy_client.hpp"

namespace {

using app::CommandDispatcher;
using app::DashboardCommand;
using app_test::SpyCall;
using app_test::SpyClient;

using Text = std::optional<std::string>;

struct RoutingCase {
    const char* name;
    DashboardCommand command;
    // Operation name and arguments as the spy logs them; the recipient id of the command is not
    // among them.
    SpyCall expected_call;
};

void PrintTo(const RoutingCase& c, std::ostream* out) {
    *out << c.name;
}

class Routing : public testing::TestWithParam<RoutingCase> {};

TEST_P(Routing, SucceedingClientGetsOneCallWithTheCommandsArgumentsInOrder) {
    SpyClient client;
    const CommandDispatcher dispatcher(client);

    const app::DispatchOutcome outcome = dispatcher.dispatch_command(GetParam().command);

    // Comparing the whole log with a one-element vector checks the number of calls, the operation,
    // the argument order, and absent against empty arguments at once.
    EXPECT_EQ(client.calls(), std::vector<SpyCall>{GetParam().expected_call});
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.message, std::nullopt);
    EXPECT_FALSE(outcome.conflict);
}

// Every variant maps a failure by the same rule.
TEST_P(Routing, FailingClientGetsOneCallAndItsErrorComesBackAsConflict) {
    SpyClient client;
    // The text contains "conflict" inside "conflicting", so the outcome must carry the conflict
    // flag whichever command was sent.
    client.error = "write conflicting with ref-9";
    const CommandDispatcher dispatcher(client);

    const app::DispatchOutcome outcome = dispatcher.dispatch_command(GetParam().command);

    EXPECT_EQ(client.calls(), std::vector<SpyCall>{GetParam().expected_call});
    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.message, Text("write conflicting with ref-9"));
    EXPECT_TRUE(outcome.conflict);
}

// The details cases swap an absent and an empty optional between third and fourth, so neither
// turning one into the other nor mixing up the positions goes unnoticed. The note with blanks, a
// multi-byte character and a newline must arrive without trimming or re-encoding.
INSTANTIATE_TEST_SUITE_P(
    EachCommand, Routing,
    testing::Values(
        RoutingCase{"save_note",
                    app::SaveNote{"r-1", "pkg-1", "Important delivery note"},
                    {"save_note", {"pkg-1", "Important delivery note"}}},
        RoutingCase{"save_note_texts_unchanged",
                    app::SaveNote{"r-2", " pkg 2 ", "  Fragile \xE2\x80\x94 handle with care\n"},
                    {"save_note", {" pkg 2 ", "  Fragile \xE2\x80\x94 handle with care\n"}}},
        RoutingCase{"save_note_empty_texts", app::SaveNote{"", "", ""}, {"save_note", {"", ""}}},
        RoutingCase{"details_third_absent_fourth_empty",
                    app::SubmitDetails{"r-1", "one", "two", std::nullopt, ""},
                    {"submit_details", {"one", "two", std::nullopt, ""}}},
        RoutingCase{"details_third_empty_fourth_absent",
                    app::SubmitDetails{"r-1", "one", "two", "", std::nullopt},
                    {"submit_details", {"one", "two", "", std::nullopt}}},
        RoutingCase{"details_all_present",
                    app::SubmitDetails{"r-1", "one", "two", "three", "four"},
                    {"submit_details", {"one", "two", "three", "four"}}},
        RoutingCase{"value", app::SubmitValue{"r-1", "42 units"}, {"submit_value", {"42 units"}}},
        RoutingCase{"pair", app::SubmitPair{"left", "right"}, {"submit_pair", {"left", "right"}}}),
    [](const testing::TestParamInfo<RoutingCase>& row) { return row.param.name; });

struct FailureCase {
    const char* name;
    // A std::string rather than a char pointer, because two cases contain a NUL byte, which would
    // end a C string early.
    std::string error_text;
    bool conflict;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailureClassification : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureClassification, MessageIsTheErrorTextByteForByte) {
    SpyClient client;
    client.error = GetParam().error_text;
    const CommandDispatcher dispatcher(client);

    const app::DispatchOutcome outcome =
        dispatcher.dispatch_command(app::SaveNote{"r-1", "pkg-1", "Important delivery note"});

    EXPECT_FALSE(outcome.success);
    EXPECT_EQ(outcome.message, Text(GetParam().error_text));
    EXPECT_EQ(outcome.conflict, GetParam().conflict);
}

using namespace std::string_literals;

// The rule is a case-sensitive search for "conflict" anywhere in the text: "conflicting edits"
// matches, "Conflict" does not. The s suffix keeps the bytes after \0; without it "ref\0conflict"
// would shrink to "ref" and no longer match.
INSTANTIATE_TEST_SUITE_P(
    ConflictRule, FailureClassification,
    testing::Values(FailureCase{"exact_word", "conflict", true},
                    FailureCase{"capitalised", "Conflict", false},
                    FailureCase{"upper_case", "CONFLICT", false},
                    FailureCase{"inside_longer_word", "conflicting edits", true},
                    FailureCase{"at_the_end", "version conflict", true},
                    FailureCase{"blanks_kept", "  edit conflict\t ", true},
                    FailureCase{"blanks_kept_no_conflict", " timeout ", false},
                    FailureCase{"empty_text", "", false},
                    FailureCase{"word_split", "con flict", false},
                    FailureCase{"word_cut_short", "conflic", false},
                    FailureCase{"after_a_nul_byte", "ref\0conflict"s, true},
                    FailureCase{"split_by_a_nul_byte", "con\0flict"s, false}),
    [](const testing::TestParamInfo<FailureCase>& row) { return row.param.name; });

TEST(CommandDispatcher, ConstructionCallsNothing) {
    SpyClient client;
    const CommandDispatcher dispatcher(client);
    EXPECT_TRUE(client.calls().empty());
}

TEST(CommandDispatcher, SuccessfulDetailsTextNeverSurfaces) {
    SpyClient client;
    // The success text is itself the word that marks a conflict, so running the failure rule on a
    // successful result would show up in the outcome.
    client.details_text = "conflict";
    const CommandDispatcher dispatcher(client);

    const app::DispatchOutcome outcome =
        dispatcher.dispatch_command(app::SubmitDetails{"r-1", "one", "two", "three", "four"});

    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.message, std::nullopt);
    EXPECT_FALSE(outcome.conflict);
}

// Whatever the client's answer, the row's id stays on the app layer's side.
TEST(CommandDispatcher, RecipientIdNeverReachesTheClient) {
    // No other argument below contains this text, so finding it in the log can only mean that the
    // id was passed on.
    const std::string recipient_id = "r-private-7";
    // SubmitPair is not listed because it carries no recipient id.
    const DashboardCommand commands[] = {
        app::SubmitDetails{recipient_id, "one", "two", "three", std::nullopt},
        app::SubmitValue{recipient_id, "v"},
        app::SaveNote{recipient_id, "pkg-1", "note"},
    };
    // One round succeeds and one fails, each with a fresh spy, so the count below covers a single
    // round.
    for (const Text& error : {Text(), Text("conflict")}) {
        SpyClient client;
        client.error = error;
        const CommandDispatcher dispatcher(client);
        for (const DashboardCommand& command : commands) {
            static_cast<void>(dispatcher.dispatch_command(command));
        }
        // Without this count an empty log would let the loops below pass with nothing checked.
        ASSERT_EQ(client.calls().size(), std::size(commands));
        for (const SpyCall& call : client.calls()) {
            for (const Text& argument : call.arguments) {
                // An absent argument is searched as empty text, where the id cannot be found.
                EXPECT_EQ(argument.value_or("").find(recipient_id), std::string::npos)
                    << testing::PrintToString(call);
            }
        }
    }
}

// Nothing carries over from one dispatch to the next.
TEST(CommandDispatcher, EachDispatchStandsAlone) {
    SpyClient client;
    const CommandDispatcher dispatcher(client);

    // The failure comes first, so a message or conflict flag left over from it would show in the
    // success that follows.
    client.error = "conflict";
    const app::DispatchOutcome failed = dispatcher.dispatch_command(app::SubmitPair{"a", "b"});
    client.error.reset();
    const app::DispatchOutcome succeeded = dispatcher.dispatch_command(app::SubmitPair{"a", "b"});

    EXPECT_TRUE(failed.conflict);
    EXPECT_TRUE(succeeded.success);
    EXPECT_EQ(succeeded.message, std::nullopt);
    EXPECT_FALSE(succeeded.conflict);
    // The spy logs a call before it looks at its error, so the failed dispatch counts as well.
    EXPECT_EQ(client.calls().size(), 2u);
}

}  // namespace
