#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "output/sink.hpp"

namespace verdict {

// Which file a path or descriptor reaches, whatever path led there.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    // A character device (/dev/null, a terminal) takes any number of
    // writers without one spoiling another's output.
    bool shareable = false;

    [[nodiscard]] bool same_file(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

// The identity of the file at `path`, or nothing when there is none.
[[nodiscard]] std::optional<FileIdentity> identity_of(const std::string& path);

// The identity of the file open as `fd`, or nothing when it is closed.
[[nodiscard]] std::optional<FileIdentity> identity_of_descriptor(int fd);

// An open file the runner writes: a log, a report or a marker.
class OutputFile {
  public:
    // Opens `path` for writing, creating it when missing and keeping what it
    // holds. Never waits: a FIFO without a reader is an error (ENXIO). Never
    // takes the number of a closed standard descriptor, whose writes would
    // land in the file. On failure, the errno of the open.
    [[nodiscard]] static std::expected<OutputFile, int> open(const std::string& path);

    // A descriptor of its own for the file open as `fd`, above the standard
    // ones. On failure, the errno of the copy.
    [[nodiscard]] static std::expected<OutputFile, int> duplicate(int fd);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] const FileIdentity& identity() const { return identity_; }

    // Empties a regular file; other kinds (FIFOs, devices) have nothing to
    // empty. Throws OutputError.
    void truncate() const;

    // The sink that writes to the file.
    [[nodiscard]] Sink sink() const { return Sink(fd_); }

  private:
    OutputFile(int fd, FileIdentity identity, bool regular)
        : fd_(fd), identity_(identity), regular_(regular) {}

    int fd_ = -1;
    FileIdentity identity_;
    bool regular_ = false;
};

// Opens a log file as OutputFile::open does. Throws OutputError.
[[nodiscard]] OutputFile open_log_file(const std::string& path);

}  // namespace verdict
