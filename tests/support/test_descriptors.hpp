#pragma once

#include <string_view>

#include "verdict/descriptor.hpp"

namespace test_support {

// A descriptor of a test as declared in a sample file, of an integration
// test unless `kind` says otherwise.
inline verdict::TestDescriptor named(std::string_view name,
                                     verdict::TestKind kind = verdict::TestKind::Integration) {
    verdict::TestDescriptor test;
    test.name = name;
    test.test_kind = kind;
    test.source_path = "tests/sample_tests.cpp";
    return test;
}

// The same with a body, for a run that calls it.
inline verdict::TestDescriptor named(std::string_view name, verdict::TestFn body) {
    verdict::TestDescriptor test = named(name);
    test.body = body;
    return test;
}

}  // namespace test_support
