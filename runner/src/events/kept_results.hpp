#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/output_buffer.hpp"
#include "verdict/listener.hpp"

namespace verdict {

// The results of a run in the order they came, kept small: a run may hold
// a great many tests, and most pass without a word. The names go one after
// another into shared chunks, each result takes a fixed record, and only the
// few with a message or output take room for it. The public values are
// built when someone asks for them.
class KeptResults {
  public:
    // Forgets what it holds, with room for `expected` results.
    void restart(std::size_t expected);

    void add(std::string_view name, TestStatus status, std::string message,
             const OutputBuffer& output, std::optional<std::chrono::nanoseconds> duration);

    [[nodiscard]] std::vector<TestRecord> records() const;

  private:
    struct Record {
        std::int64_t duration_ns = 0;
        std::uint32_t name_size = 0;
        std::uint8_t status = 0;
        bool has_duration = false;
        // Takes the next entry of details_.
        bool detailed = false;
    };
    static_assert(sizeof(Record) == 16);

    struct Details {
        std::string message;
        OutputBuffer output;
    };

    std::vector<Record> records_;
    OutputBuffer names_;
    std::vector<Details> details_;
};

}  // namespace verdict
