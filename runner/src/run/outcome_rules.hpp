#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "events/outcome.hpp"
#include "events/time_limit.hpp"
#include "verdict/descriptor.hpp"
#include "verdict/options.hpp"

namespace verdict {

// How a test body ended.
struct BodyEnd {
    bool failed = false;
    // The failure payload's text; absent when the payload was not text.
    std::optional<std::string> payload_text;
    // The payload's type, for a payload that is not text.
    std::string payload_type;
};

// The outcome of a finished test from its expected failure and how its body ended.
[[nodiscard]] Outcome determine_outcome(const TestDescriptor& test, const BodyEnd& end);

// A passed outcome becomes a time failure when limits are enforced and the
// test ran at or over its critical limit.
[[nodiscard]] Outcome apply_time_limit(Outcome outcome, const TestDescriptor& test,
                                       const std::optional<TimeOptions>& time,
                                       std::optional<std::chrono::nanoseconds> exec_time);

}  // namespace verdict
