#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "env.hpp"
#include "verdict/options.hpp"

namespace verdict::isolation {

// VERDICT_ISOLATE, any value but 0, unless --force-run-in-process.
[[nodiscard]] bool isolation_wanted(const Options& options, const EnvLookup& env);

// VERDICT_TEST_TIMEOUT: how long a test may run before it is ended, as the
// setting wrote it (for messages) and as a duration.
struct TestTimeout {
    std::string text;
    std::chrono::nanoseconds limit;
};

// The timeout, when set; throws FatalError for a value that is not a
// positive number of seconds, or is over a day.
[[nodiscard]] std::optional<TestTimeout> test_timeout(const EnvLookup& env);

}  // namespace verdict::isolation
