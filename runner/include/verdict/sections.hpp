#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// Sections: one test body with nested parts, each leaf run once.
//
//   VERDICT_TEST(parses_amounts) {
//       Parser parser;                      // shared set-up, run afresh for each leaf
//       VERDICT_SECTION("plain digits") { ... }
//       VERDICT_SECTION("with a sign") {
//           VERDICT_SECTION("negative") { ... }
//           VERDICT_SECTION("positive") { ... }
//       }
//   }
//
// The body runs once for each leaf section, from its start: each run enters
// one section not yet done at each level and skips the others. A fixture
// test builds a fresh fixture for every run. A failed check ends only the
// run it is in; the other leaves still run, and the failure text names the
// path of sections it was in. Two sections of one name in one scope are an
// error of the test.

#include <string_view>

#include "verdict/check.hpp"
#include "verdict/descriptor.hpp"

namespace verdict::detail {

// Enters its section when the current run is to, and leaves it at the end
// of its scope.
class Section {
  public:
    Section(SourcePosition where, std::string_view name);
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    explicit operator bool() const { return entered_; }

  private:
    bool entered_;
};

// Runs `body(context)` once for each leaf section it has (once if it has
// none), stopping at a result that is not a success.
[[nodiscard]] BodyResult run_leaves(BodyResult (*body)(const void*), const void* context);

}  // namespace verdict::detail

// Each section's guard has a name of its own, so a nested one shadows nothing.
#define VERDICT_DETAIL_SECTION_NAME(line) verdict_section_##line
#define VERDICT_DETAIL_SECTION(line) \
    if (const ::verdict::detail::Section VERDICT_DETAIL_SECTION_NAME(line){VERDICT_HERE, VERDICT_DETAIL_NAMED
#define VERDICT_DETAIL_NAMED(name) \
    (name)                         \
    })
#define VERDICT_SECTION VERDICT_DETAIL_SECTION(__LINE__)

#endif  // VERDICT_CXX20
