#pragma once

#include <stdio.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "formats/formatter.hpp"
#include "verdict/descriptor.hpp"

namespace verdict::testing_support {

// A descriptor of a plain test with the given body.
inline TestDescriptor plain_test(std::string_view name, TestFn body) {
    TestDescriptor test;
    test.name = name;
    test.source_path = "tests/run/synthetic.cpp";
    test.start_line = 1;
    test.start_col = 1;
    test.test_kind = TestKind::Integration;
    test.body = body;
    return test;
}

// Hands a fresh result to a format, which may take its captured output.
inline void deliver(Formatter& format, TestResult result, const RunState& state = {}) {
    format.test_result(result, state);
}

// An unlinked temporary file that a Console writes into.
class CapturedOutput {
  public:
    CapturedOutput() : file_(::tmpfile(), &::fclose) {}

    [[nodiscard]] int fd() const { return ::fileno(file_.get()); }

    [[nodiscard]] std::string text() const {
        std::string result;
        char buffer[4096];
        off_t offset = 0;
        for (;;) {
            const ssize_t got = ::pread(fd(), buffer, sizeof buffer, offset);
            if (got <= 0) return result;
            result.append(buffer, static_cast<std::size_t>(got));
            offset += got;
        }
    }

  private:
    std::unique_ptr<FILE, int (*)(FILE*)> file_;
};

}  // namespace verdict::testing_support
