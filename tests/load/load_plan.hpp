#pragma once

// The synthetic load suite: the kinds of test it holds, how many of each, and
// how the runner must report them. The suite builds its tests from this table
// and the checker reads the report against it; a test's kind is the prefix of
// its name ("throws_int_00042").

#include <array>
#include <cstddef>
#include <string_view>

namespace load {

enum class Result { Ok, Failed, Ignored };

struct Kind {
    std::string_view prefix;
    std::size_t count;
    Result result;
    // Reported with the " - should panic" mode.
    bool should_panic = false;
    // A failure report ("thread '{name}' (...) panicked at ...") is in its output.
    bool reports = false;
    // A text its section of the failures holds.
    std::string_view text = {};
};

inline constexpr std::size_t test_count = 10'000;

// Loud tests print this many times a pattern holding text in one to four
// bytes a character, ill-formed bytes, and a character cut short; the report
// shows each ill-formed piece as U+FFFD.
inline constexpr std::string_view loud_pattern =
    "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 bad:\xFF cut:\xE2\x82 end\n";
inline constexpr std::string_view loud_pattern_shown =
    "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 bad:\xEF\xBF\xBD cut:\xEF\xBF\xBD end\n";
inline constexpr std::size_t loud_repeats = 48'000;  // 1.5 MiB
inline constexpr std::size_t loud_bytes = loud_pattern.size() * loud_repeats;

// Names that hold this are the loud tests, so `--skip loud` leaves them out.
inline constexpr std::string_view loud_marker = "loud";

inline constexpr std::array kinds{
    Kind{"pass", 8'568, Result::Ok},
    Kind{"check_fails", 300, Result::Failed, false, true,
         "assertion `left == right` failed: the sum drifted\n  left: 5\n right: 4\n"},
    Kind{"returns_failure", 100, Result::Failed, false, true, "the body returned a failure\n"},
    Kind{"throws_exception", 100, Result::Failed, false, true,
         "a standard exception escaped the test\n"},
    Kind{"throws_int", 100, Result::Failed, false, true, "`int`"},
    Kind{"helper_check_fails", 100, Result::Failed, false, true,
         "the helper saw a negative value\n"},
    Kind{"panics_as_expected", 200, Result::Ok, true},
    Kind{"did_not_panic", 50, Result::Failed, true, false, "note: test did not panic as expected"},
    Kind{"wrong_panic_text", 50, Result::Failed, true, true,
         "note: panic did not contain expected string"},
    Kind{"ignored", 400, Result::Ignored},
    Kind{"loud_pass", 16, Result::Ok},
    Kind{"loud_stderr_pass", 8, Result::Ok},
    Kind{"loud_fail", 8, Result::Failed, false, true, "the loud test failed\n"},
};

[[nodiscard]] constexpr std::size_t count_of(Result result) {
    std::size_t count = 0;
    for (const Kind& kind : kinds) {
        if (kind.result == result) count += kind.count;
    }
    return count;
}

static_assert(count_of(Result::Ok) + count_of(Result::Failed) + count_of(Result::Ignored) ==
              test_count);

}  // namespace load
