/*
 * Keeps test results in compact form and rebuilds full records on request. Names are joined into
 * one text, and a message and output are stored apart only for tests that have either. records()
 * walks the three stores in step, so they must be filled in the same order and cleared together.
 */
#include "events/kept_results.hpp"

namespace verdict {

void KeptResults::restart(std::size_t expected) {
    records_ = {};
    records_.reserve(expected);
    names_.clear();
    details_ = {};
}

void KeptResults::add(std::string_view name, TestStatus status, std::string message,
                      const OutputBuffer& output,
                      std::optional<std::chrono::nanoseconds> duration) {
    Record record;
    // A missing duration is stored as 0; has_duration tells it from a measured 0.
    record.duration_ns = duration.value_or(std::chrono::nanoseconds{0}).count();
    record.name_size = static_cast<std::uint32_t>(name.size());
    record.status = static_cast<std::uint8_t>(status);
    record.has_duration = duration.has_value();
    record.detailed = !message.empty() || !output.empty();
    if (record.detailed) details_.push_back({std::move(message), output});
    records_.push_back(record);
    // Cut to the stored 32-bit size, so that records() steps over exactly what was kept.
    names_.append(name.substr(0, record.name_size));
}

std::vector<TestRecord> KeptResults::records() const {
    const std::string names = names_.str();
    std::string_view unread = names;
    auto details = details_.begin();
    std::vector<TestRecord> records;
    records.reserve(records_.size());
    for (const Record& kept : records_) {
        TestRecord& record = records.emplace_back();
        record.name = unread.substr(0, kept.name_size);
        unread.remove_prefix(kept.name_size);
        record.status = static_cast<TestStatus>(kept.status);
        if (kept.has_duration) record.duration = std::chrono::nanoseconds(kept.duration_ns);
        if (kept.detailed) {
            record.message = details->message;
            record.output = details->output.str();
            // Moves on only for a detailed record, keeping later details with their own tests.
            ++details;
        }
    }
    return records;
}

}  // namespace verdict
