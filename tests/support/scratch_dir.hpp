#pragma once

#include <stdlib.h>

#include <filesystem>
#ifdef _WIN32
#include <random>
#include <utility>
#endif
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace test_support {

// A folder of its own under the temporary directory, made fresh (never one
// an earlier run left) and removed with everything in it with this object.
class ScratchDir {
  public:
    ScratchDir() {
#ifdef _WIN32
        // No mkdtemp there; create_directory says whether it made the
        // folder, so a name another process took is passed over.
        const auto base = std::filesystem::temp_directory_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate = base / ("verdict-scratch-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                path_ = std::move(candidate);
                return;
            }
        }
        throw std::runtime_error("no fresh scratch folder");
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / "verdict-scratch-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
#endif
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    // The folder itself.
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    // `name` in the folder.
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
    std::filesystem::path path_;
};

}  // namespace test_support
