#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A folder of its own under the temporary directory, removed with this object.
class ScratchDir {
  public:
    ScratchDir()
        : path_(std::filesystem::temp_directory_path() /
                ("verdict-scratch-" + std::to_string(::getpid()) + "-" + std::to_string(made++))) {
        std::filesystem::create_directories(path_);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() { std::filesystem::remove_all(path_); }

    [[nodiscard]] std::string path(const std::string& name) const {
        return (path_ / name).string();
    }

    // The names of what the folder holds.
    [[nodiscard]] std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

  private:
    static inline int made = 0;
    std::filesystem::path path_;
};

}  // namespace test_support
