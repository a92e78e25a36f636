#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "process.hpp"

namespace format_test {

// A file under the temporary directory, removed with this object.
class TempFile {
  public:
    explicit TempFile(const std::string& content) {
        path_ = (std::filesystem::temp_directory_path() / "junit-XXXXXX.xml").string();
        const int fd = ::mkstemps(path_.data(), 4);
        if (fd < 0) throw std::runtime_error("mkstemps failed");
        const bool written =
            ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        ::close(fd);
        if (!written) throw std::runtime_error("writing " + path_ + " failed");
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// What xmllint says about `document` against the JUnit schema; empty when it
// is well-formed and valid.
inline std::string junit_schema_errors(const std::string& document, const std::string& schema) {
    const TempFile file(document);
    const auto result = test_support::run_process(
        {"/usr/bin/env", "xmllint", "--noout", "--schema", schema, file.path()});
    if (result.status == 0) return {};
    return "xmllint status " + std::to_string(result.status) + ": " + result.err;
}

}  // namespace format_test
