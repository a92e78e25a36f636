// Descriptors made in code, run through verdict::test_main: for generated
// suites, or a runner inside another program.

#include <string>
#include <vector>

#include "verdict/main.hpp"
#include "verdict/test.hpp"

namespace {

verdict::BodyResult passes() {
    return verdict::BodyResult::success();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<verdict::TestDescriptor> tests;
    for (const char* name : {"generated::first", "generated::second"}) {
        verdict::TestDescriptor test;
        test.name = name;
        test.source_path = "docs/examples/made_in_code.cpp";
        test.test_kind = verdict::TestKind::Unit;
        test.body = &passes;
        tests.push_back(test);
    }
    // Names in ascending byte order, as the registry would hand them out.
    verdict::test_main(std::vector<std::string>(argv, argv + argc), std::move(tests), std::nullopt);
}
