#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "process.hpp"

namespace test_support {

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

// What xmllint says about the file at `path` against the JUnit schema; empty
// when it is well-formed and valid.
inline std::string junit_file_schema_errors(const std::string& path) {
    const auto result =
        run_process({"/usr/bin/env", "xmllint", "--noout", "--schema", JUNIT_SCHEMA, path});
    if (result.status == 0) return {};
    return "xmllint status " + std::to_string(result.status) + ": " + result.err;
}

// The same for a document held in memory.
inline std::string junit_schema_errors(const std::string& document) {
    const TempFile file(document);
    return junit_file_schema_errors(file.path());
}

}  // namespace test_support
