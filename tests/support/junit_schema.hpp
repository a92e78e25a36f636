#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "process.hpp"

namespace test_support {

// A file under the temporary directory, removed with this object.
class TempFile {
  public:
    explicit TempFile(const std::string& content) {
        std::random_device random;
        do {
            path_ = (std::filesystem::temp_directory_path() /
                     ("junit-" + std::to_string(random()) + ".xml"))
                        .string();
        } while (std::filesystem::exists(path_));
        std::ofstream file(path_, std::ios::binary);
        if (!(file << content) || !file.flush()) {
            throw std::runtime_error("writing " + path_ + " failed");
        }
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
