// Fixtures: an object built on the test's own thread before its body and
// destroyed after it, however the body ends.

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "verdict/test.hpp"

namespace {

// A scratch directory of the test's own, removed when the test ends.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "depot-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        }
        directory = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  protected:
    std::filesystem::path directory;
};

}  // namespace

// The body is a member of a class derived from the fixture: `directory` is
// reachable as it is.
VERDICT_FIXTURE_TEST(writes_a_manifest, ScratchDirectory) {
    std::ofstream(directory / "manifest.txt") << "PX-1\nPX-2\n";
    VERDICT_CHECK_EQ(std::filesystem::file_size(directory / "manifest.txt"), std::uintmax_t{10});
}

// Each test gets a fresh fixture of its own.
VERDICT_FIXTURE_TEST(starts_empty, ScratchDirectory) {
    VERDICT_CHECK(std::filesystem::is_empty(directory), "a fresh directory is empty");
}
