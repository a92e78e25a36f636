#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "verdict/descriptor.hpp"
#include "verdict/options.hpp"

namespace verdict {

// The entry for a fixed list of tests: reads the command line, then selects,
// runs and reports the tests. Returns when every selected test passed (or the
// help or a listing was written); otherwise ends the process with status 101.
void test_main_static(int argc, const char* const* argv,
                      std::span<const TestDescriptor* const> tests);

// The same with the arguments already collected (the program name first) and,
// optionally, options that replace the command line.
void test_main(std::vector<std::string> args, std::vector<TestDescriptor> tests,
               std::optional<Options> preset);

}  // namespace verdict

#endif  // VERDICT_CXX20
