/*
 * Wraps an open file handle so that exactly one OutputFile closes it. An OutputFile comes from a
 * path or from a copy of an open handle, and an engaged `file_` marks ownership. Moving empties
 * the source, after which handle(), sink() and truncate() must not be called on it. Failures to
 * open travel as error numbers until open_log_file turns them into an OutputError.
 */
#include "output/output_file.hpp"

#include <utility>

#include "output/sink.hpp"
#include "platform/file.hpp"

namespace verdict {

std::optional<FileIdentity> identity_of(const std::string& path) {
    const auto status = platform::status_of(path);
    if (!status) return std::nullopt;
    return status->identity;
}

std::optional<FileIdentity> identity_of_handle(platform::NativeHandle file) {
    const auto status = platform::status_of(file);
    if (!status) return std::nullopt;
    return status->identity;
}

std::expected<OutputFile, int> OutputFile::open(const std::string& path) {
    const auto file = platform::open_for_writing(path);
    if (!file) return std::unexpected(file.error());
    return OutputFile(file->handle, file->status.identity, file->status.regular);
}

std::expected<OutputFile, int> OutputFile::duplicate(platform::NativeHandle file) {
    const auto copy = platform::duplicate_file(file);
    if (!copy) return std::unexpected(copy.error());
    return OutputFile(copy->handle, copy->status.identity, copy->status.regular);
}

// Moving an optional leaves the source engaged, so the exchange is what keeps two destructors from
// closing one handle.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::exchange(other.file_, std::nullopt)),
      identity_(other.identity_),
      regular_(other.regular_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    // Without this test, self-assignment would close the handle and then keep its number.
    if (this != &other) {
        if (file_) platform::close_file(*file_);
        file_ = std::exchange(other.file_, std::nullopt);
        identity_ = other.identity_;
        regular_ = other.regular_;
    }
    return *this;
}

OutputFile::~OutputFile() {
    if (file_) platform::close_file(*file_);
}

void OutputFile::truncate() const {
    if (!regular_) return;
    if (const int error = platform::truncate_file(*file_); error != 0) {
        throw OutputError(describe_errno(error));
    }
}

OutputFile open_log_file(const std::string& path) {
    auto file = OutputFile::open(path);
    if (!file) throw OutputError(describe_errno(file.error()));
    return std::move(*file);
}

}  // namespace verdict
