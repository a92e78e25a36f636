// What the look at C stdio's buffers adds to each of the runner's console
// writes: a result line written to /dev/null with and without it, and the
// look alone.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "platform/write.hpp"

namespace {

constexpr std::string_view result_line = "test module_001::case_00001 ... ok\n";

class NullFile {
  public:
    NullFile() : fd_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
    ~NullFile() { ::close(fd_); }
    NullFile(const NullFile&) = delete;
    NullFile& operator=(const NullFile&) = delete;
    [[nodiscard]] int fd() const { return fd_; }

  private:
    int fd_;
};

void write_line(benchmark::State& state) {
    const NullFile null;
    for (auto _ : state)
        benchmark::DoNotOptimize(verdict::platform::write_all(
            verdict::platform::handle_of_descriptor(null.fd()), result_line));
}

void write_line_after_stdio_look(benchmark::State& state) {
    const NullFile null;
    for (auto _ : state) {
        verdict::platform::flush_pending_stdio();
        benchmark::DoNotOptimize(verdict::platform::write_all(
            verdict::platform::handle_of_descriptor(null.fd()), result_line));
    }
}

void stdio_look(benchmark::State& state) {
    for (auto _ : state) {
        verdict::platform::flush_pending_stdio();
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(write_line);
BENCHMARK(write_line_after_stdio_look);
BENCHMARK(stdio_look);

BENCHMARK_MAIN();
