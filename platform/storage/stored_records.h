#pragma once

// Loading and saving the launcher's own record files in the data directory: "settings.json",
// "servers.json" (read only), "state/launch.json", "state/revisions.json" and
// "state/news/read.json". Every save writes the whole record, indented, with one final line feed,
// through the atomic write.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/settings.h"
#include "core/records/state_files.h"
#include "core/records/user_config.h"
#include "core/snapshot/errors.h"
#include "platform/base/clock.h"
#include "platform/base/error.h"

namespace kovra::platform {

inline constexpr std::string_view kNewsReadFile = "state/news/read.json";

// The settings in the file, or the settings of a start without a usable file when it is missing,
// cannot be read or does not read. Never fails; the failure is not logged.
[[nodiscard]] core::Settings read_settings(const std::filesystem::path& data_dir);

// Stores the settings. A "settings.json" that does not read is first kept beside it (see
// keep_unreadable_file), so the player's own file is never lost to the defaults.
[[nodiscard]] std::expected<void, PlatformError> write_settings(
    const std::filesystem::path& data_dir, const core::Settings& settings, const WallClock& wall);

// The player's server list; a missing file is an empty list. A file that cannot be read gives
// UNREADABLE with the system's error text, one that does not decode INVALID with the failure's
// class word and position ("wrong field or value at line 3 column 12"); `file` is "servers.json".
[[nodiscard]] std::expected<core::UserConfig, core::ConfigError> read_servers_file(
    const std::filesystem::path& data_dir);

// The reading of read_servers_file once the file's text is at hand (valid UTF-8). One leading
// byte-order mark is skipped: the file is the player's, saved by any editor.
[[nodiscard]] std::expected<core::UserConfig, core::ConfigError> servers_file_from_text(
    std::string_view text);

// The launch journal: none when the file is missing; a file that does not read is an error whose
// text is the reader's failure with its position.
[[nodiscard]] std::expected<std::optional<core::LaunchIntent>, PlatformError> read_launch_intent(
    const std::filesystem::path& data_dir);

// Stores the journal, or removes the file when there is none (a file already gone is success).
[[nodiscard]] std::expected<void, PlatformError> save_launch_intent(
    const std::filesystem::path& data_dir, const std::optional<core::LaunchIntent>& intent);

// The accepted revisions: empty when the file is missing, an error when it cannot be read or does
// not read.
[[nodiscard]] std::expected<core::Revisions, PlatformError> read_revisions(
    const std::filesystem::path& data_dir);

// Stores the revisions. A "state/revisions.json" that does not read is kept first: the caller
// then runs on empty revisions, and the old file is what the rollback guard would need.
[[nodiscard]] std::expected<void, PlatformError> save_revisions(
    const std::filesystem::path& data_dir, const core::Revisions& revisions, const WallClock& wall);

// The news read marks; any failure gives empty marks. Never fails.
[[nodiscard]] core::ReadState read_read_state(const std::filesystem::path& data_dir);

// Stores the read marks. A "read.json" that does not read is kept first, as the other record files
// are: reading it gave empty marks, and the save would otherwise wipe the player's marks.
[[nodiscard]] std::expected<void, PlatformError> write_news_read_state(
    const std::filesystem::path& data_dir, const core::ReadState& state, const WallClock& wall);

// Before a save replaces `target`: when the file there cannot be read or its bytes do not read
// as the record (`judge`), keeps it beside the target as "<name>.unreadable-<unix seconds>"
// (with "-2", "-3", … when taken), as a hard link or, where links are not possible, a copy; the
// target itself is left in place for the atomic replace. Gives the kept file's path, none when
// nothing needed keeping, or the error that kept it from being kept, in which case the save must
// not go on.
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, PlatformError>
keep_unreadable_file(const std::filesystem::path& target,
                     core::ExistingFile (*judge)(std::optional<std::string_view>),
                     std::uint64_t unix_seconds);

// Writes `bytes` (a stored file's whole text) over `path`, keeping a file there that does not read
// (`judge`) beside it first, as keep_unreadable_file does.
[[nodiscard]] std::expected<void, PlatformError> write_keeping_unreadable(
    const std::filesystem::path& path, core::ExistingFile (*judge)(std::optional<std::string_view>),
    std::string_view bytes, const WallClock& wall);

}  // namespace kovra::platform
