#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "platform/handle.hpp"

namespace verdict::platform {

// Which file a path or handle reaches, whatever path led there.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // A character device (/dev/null, a terminal, a console) takes any number
    // of writers without one spoiling another's output.
    bool shareable = false;

    [[nodiscard]] bool same_file(const FileIdentity& other) const {
        return device == other.device && inode == other.inode;
    }
};

struct FileStatus {
    FileIdentity identity;
    // A plain file, as opposed to a FIFO, a device or a folder.
    bool regular = false;
};

// Error results are the system's error numbers, which describe_errno names.

[[nodiscard]] std::optional<FileStatus> status_of(const std::string& path);
[[nodiscard]] std::optional<FileStatus> status_of(NativeHandle file);

// The path with every link resolved, or nothing when that fails.
[[nodiscard]] std::optional<std::string> real_path(const std::string& path);

// Opens `path` for writing, creating it when missing and keeping what it
// holds, closed in child processes. Never waits: a FIFO without a reader is
// an error. Never takes the place of a closed standard stream, whose writes
// would land in the file.
struct OpenedFile {
    NativeHandle handle;
    FileStatus status;
};
[[nodiscard]] std::expected<OpenedFile, int> open_for_writing(const std::string& path);

// A handle of its own to the file `file` is open as, closed in child
// processes and never in the place of a standard stream.
[[nodiscard]] std::expected<OpenedFile, int> duplicate_file(NativeHandle file);

void close_file(NativeHandle file) noexcept;

// Empties the file; 0 or the error.
[[nodiscard]] int truncate_file(NativeHandle file) noexcept;

// Sets the file's modification time to now; 0 or the error.
[[nodiscard]] int touch_file(NativeHandle file) noexcept;

// Removes the file at `path`; 0 or the error. A signal handler may call it.
[[nodiscard]] int remove_file(const char* path) noexcept;

// Gives `from` the name `to`, replacing what `to` named; 0 or the error.
[[nodiscard]] int rename_file(const std::string& from, const std::string& to) noexcept;

}  // namespace verdict::platform
