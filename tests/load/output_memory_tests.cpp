// Captured output is held once and written as it is read: with every test's
// output shown at the end of the run, in every format and section, the peak
// memory stays within 1.5 times the captured bytes plus 16 MiB.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bulk_plan.hpp"
#include "process.hpp"

namespace {

const std::string suite = BULK_SUITE_PATH;

// A file the report goes to and that is gone afterwards: a pipe's reader
// would hold the report in the checker instead.
class ReportFile {
  public:
    ReportFile() {
        const int fd = ::mkstemp(path_.data());
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        ::close(fd);
    }
    ~ReportFile() { ::unlink(path_.c_str()); }
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }

    [[nodiscard]] std::size_t size() const {
        struct stat info {};
        return ::stat(path_.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
    }

    // The last bytes of the file, where the report ends.
    [[nodiscard]] std::string tail(std::size_t bytes) const {
        std::string text(bytes, '\0');
        std::FILE* file = std::fopen(path_.c_str(), "rb");
        if (file == nullptr) return {};
        const long size = static_cast<long>(this->size());
        std::fseek(file, size > static_cast<long>(bytes) ? size - static_cast<long>(bytes) : 0,
                   SEEK_SET);
        text.resize(std::fread(text.data(), 1, bytes, file));
        std::fclose(file);
        return text;
    }

  private:
    std::string path_ = "/tmp/verdict-bulk-XXXXXX";
};

struct MemoryCase {
    std::string what;
    std::vector<std::string> args;
    bool failing = false;
    // The JUnit copy of the run goes to a second file as well.
    bool xml_copy = false;
    std::string report_end;
};

const std::string summary_end = " filtered out; finished in ";

TEST(OutputMemory, EveryFormatAndSectionHoldsCapturedOutputOnce) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own memory would swamp the measure";
#endif
    const std::vector<MemoryCase> cases{
        {"pretty successes", {"--show-output", "--test-threads", "8"}, false, false, summary_end},
        {"terse successes, one thread",
         {"--show-output", "--format", "terse", "--test-threads", "1"},
         false,
         false,
         summary_end},
        {"pretty failures", {"--test-threads", "8"}, true, false, summary_end},
        {"pretty successes with a JUnit copy",
         {"--show-output", "--test-threads", "8"},
         false,
         true,
         summary_end},
        {"json successes",
         {"--show-output", "-Z", "unstable-options", "--format", "json"},
         false,
         false,
         "\"event\": \"ok\""},
        {"json failures",
         {"-Z", "unstable-options", "--format", "json"},
         true,
         false,
         "\"event\": \"failed\""},
        {"junit successes",
         {"--show-output", "-Z", "unstable-options", "--format", "junit"},
         false,
         false,
         "</testsuites>\n"},
        {"junit failures",
         {"-Z", "unstable-options", "--format", "junit"},
         true,
         false,
         "</testsuites>\n"},
    };
    constexpr std::size_t tests = bulk::default_tests;
    constexpr std::size_t captured = tests * bulk::bytes_per_test;
    constexpr long limit_kib = static_cast<long>((captured + captured / 2) / 1024 + 16 * 1024);
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReportFile report;
        ReportFile xml;
        test_support::ProcessOptions options;
        options.stdout_path = report.path();
        options.env["VERDICT_UNSTABLE"] = "1";
        options.env["BULK_TESTS"] = std::to_string(tests);
        options.env["BULK_FAIL"] = c.failing ? "1" : "0";
        if (c.xml_copy) options.env["XML_OUTPUT_FILE"] = xml.path();
        std::vector<std::string> argv = c.args;
        argv.insert(argv.begin(), suite);
        const test_support::ProcessResult run = test_support::run_process(argv, options);

        EXPECT_EQ(run.status, c.failing ? 101 : 0) << run.err;
        // Every captured byte is in the report (escaping only adds to it).
        EXPECT_GE(report.size(), captured);
        if (c.xml_copy) {
            EXPECT_GE(xml.size(), captured);
        }
        EXPECT_NE(report.tail(4096).find(c.report_end), std::string::npos);
        std::cout << c.what << ": peak " << run.peak_rss_kib << " KiB for " << captured / 1024
                  << " KiB captured (limit " << limit_kib << " KiB)\n";
        EXPECT_LE(run.peak_rss_kib, limit_kib);
    }
}

}  // namespace
