#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/error.h"

namespace kovra::platform {

// Bytes are carried in std::string throughout the platform layer; nothing assumes they are text.

// The temporary file that stands beside `target` while it is replaced: the target's full path, ".",
// the process id,
// ".", the counter and ".tmp". Pure; see next_temp_file_path for the process-wide counter.
[[nodiscard]] std::filesystem::path temp_file_path(const std::filesystem::path& target,
                                                   std::uint64_t pid, std::uint64_t counter);

// Takes the next value of the process-wide counter (from 0, shared by every target) and forms the
// temporary path.
[[nodiscard]] std::filesystem::path next_temp_file_path(const std::filesystem::path& target);

// Creates the folder and every missing folder above it.
[[nodiscard]] std::expected<void, PlatformError> create_folders(
    const std::filesystem::path& folder);

// Writes the bytes into a fresh temporary file beside `target` (creating the target's folders),
// flushes it to the disk and closes it. On failure the temporary file is gone. The caller renames
// the result over the target.
[[nodiscard]] std::expected<std::filesystem::path, PlatformError> write_temp_file(
    const std::filesystem::path& target, std::string_view bytes);

// Replaces `target` with the bytes so that a reader, a crash or a power cut sees either the whole
// old or the whole new content: temporary file, flush to disk, rename over the target.
[[nodiscard]] std::expected<void, PlatformError> write_file_atomic(
    const std::filesystem::path& target, std::string_view bytes);

// Renames, replacing an existing target.
[[nodiscard]] std::expected<void, PlatformError> rename_file(const std::filesystem::path& from,
                                                             const std::filesystem::path& to);

// Reads at most max + 1 bytes: none when the file does not exist; a result of exactly max + 1 bytes
// tells the caller the file is over the limit.
[[nodiscard]] std::expected<std::optional<std::string>, PlatformError> read_file_limited(
    const std::filesystem::path& path, std::uint64_t max);

// Reads the whole file; none when it does not exist. Only for the launcher's own small record
// files.
[[nodiscard]] std::expected<std::optional<std::string>, PlatformError> read_file_whole(
    const std::filesystem::path& path);

// Deletes the file; a missing file counts as success.
[[nodiscard]] std::expected<void, PlatformError> remove_file_if_exists(
    const std::filesystem::path& path);

// Creates the file with the bytes only when no file of that name exists, writing in place without a
// temporary file; gives false when it existed (and is left untouched). A failed write may leave the
// new file partly written.
[[nodiscard]] std::expected<bool, PlatformError> create_new_file(const std::filesystem::path& path,
                                                                 std::string_view bytes);

// Writes all bytes to an open descriptor, repeating interrupted writes; zero bytes written is
// "write zero".
[[nodiscard]] std::expected<void, PlatformError> write_all(int fd, std::string_view bytes);

}  // namespace kovra::platform
