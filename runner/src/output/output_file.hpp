#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "output/sink.hpp"
#include "platform/file.hpp"
#include "platform/handle.hpp"

namespace verdict {

using platform::FileIdentity;

// The identity of the file at `path`, or nothing when there is none.
[[nodiscard]] std::optional<FileIdentity> identity_of(const std::string& path);

// The identity of the file open as `file`, or nothing when it is closed.
[[nodiscard]] std::optional<FileIdentity> identity_of_handle(platform::NativeHandle file);

// An open file the runner writes: a log, a report or a marker.
class OutputFile {
  public:
    // Opens `path` for writing, creating it when missing and keeping what it
    // holds. Never waits: a FIFO without a reader is an error (ENXIO). Never
    // takes the number of a closed standard descriptor, whose writes would
    // land in the file. On failure, the errno of the open.
    [[nodiscard]] static std::expected<OutputFile, int> open(const std::string& path);

    // A handle of its own to the file `file` is open as. On failure, the
    // system's error number.
    [[nodiscard]] static std::expected<OutputFile, int> duplicate(platform::NativeHandle file);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    [[nodiscard]] platform::NativeHandle handle() const { return *file_; }
    [[nodiscard]] const FileIdentity& identity() const { return identity_; }

    // Empties a regular file; other kinds (FIFOs, devices) have nothing to
    // empty. Throws OutputError.
    void truncate() const;

    // The sink that writes to the file.
    [[nodiscard]] Sink sink() const { return Sink(*file_); }

  private:
    OutputFile(platform::NativeHandle file, FileIdentity identity, bool regular)
        : file_(file), identity_(identity), regular_(regular) {}

    std::optional<platform::NativeHandle> file_;
    FileIdentity identity_;
    bool regular_ = false;
};

// Opens a log file as OutputFile::open does. Throws OutputError.
[[nodiscard]] OutputFile open_log_file(const std::string& path);

}  // namespace verdict
