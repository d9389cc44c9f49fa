#pragma once

// Loading and saving the launcher's own record files in the data directory: "settings.json",
// "servers.json" (read only), "state/launch.json", "state/revisions.json" and
// "state/news/read.json". Each is read as the regular file itself, never through a link, and at
// most its bound. Every save writes the whole record, indented, with one final line feed, through
// the atomic write.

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

// The most of each record file that is read, far above what the launcher writes there or a player
// would put there by hand: the file stands in the data folder, where anything could stand in for
// it, and a longer one does not read.
inline constexpr std::uint64_t kSettingsReadLimit = 65536;
inline constexpr std::uint64_t kLaunchIntentReadLimit = 65536;
// A passport revision for every server that the longest server list could hold.
inline constexpr std::uint64_t kRevisionsReadLimit = 1048576;
// The marks of at most a hundred posts of each feed are kept.
inline constexpr std::uint64_t kReadMarksReadLimit = 1048576;

// What a load made of a record file, and what it ignored: the error with which the bounded read
// refused what stood under the file's name (regular_read_refused: a link, which is not followed,
// anything but a regular file, or a file over its bound), for the caller to log. What is ignored
// is only ever read, never moved or removed.
template <class T>
struct Loaded {
  T record;
  std::optional<PlatformError> ignored;
};

// The settings in the file, or the settings of a start without a usable file when it is missing,
// cannot be read or does not read. Never fails; the failure is not logged.
[[nodiscard]] core::Settings read_settings(const std::filesystem::path& data_dir);
// The same, with what was ignored.
[[nodiscard]] Loaded<core::Settings> load_settings(const std::filesystem::path& data_dir);

// Stores the settings. A "settings.json" that does not read is first kept beside it (see
// keep_unreadable_file), so the player's own file is never lost to the defaults.
[[nodiscard]] std::expected<void, PlatformError> write_settings(
    const std::filesystem::path& data_dir, const core::Settings& settings, const WallClock& wall);

// The player's server list; a missing file is an empty list. A file that cannot be read gives
// UNREADABLE with the system's error text, one that does not decode INVALID with the failure's
// class word and position ("wrong field or value at line 3 column 12"); `file` is "servers.json".
[[nodiscard]] std::expected<core::UserConfig, core::ConfigError> read_servers_file(
    const std::filesystem::path& data_dir);
// The same, with what was ignored: it is UNREADABLE with the refusal's text as the detail.
[[nodiscard]] Loaded<std::expected<core::UserConfig, core::ConfigError>> load_servers_file(
    const std::filesystem::path& data_dir);

// The reading of read_servers_file once the file's text is at hand (valid UTF-8). One leading
// byte-order mark is skipped: the file is the player's, saved by any editor.
[[nodiscard]] std::expected<core::UserConfig, core::ConfigError> servers_file_from_text(
    std::string_view text);

// The launch journal: none when the file is missing; a file that does not read is an error whose
// text is the reader's failure with its position. What stands in place of the regular file, or a
// file over its bound, is the read's refusal (regular_read_refused).
[[nodiscard]] std::expected<std::optional<core::LaunchIntent>, PlatformError> read_launch_intent(
    const std::filesystem::path& data_dir);

// Stores the journal, or removes the file when there is none (a file already gone is success).
[[nodiscard]] std::expected<void, PlatformError> save_launch_intent(
    const std::filesystem::path& data_dir, const std::optional<core::LaunchIntent>& intent);

// The accepted revisions: empty when the file is missing, an error when it cannot be read (or is
// refused, as the journal is) or does not read.
[[nodiscard]] std::expected<core::Revisions, PlatformError> read_revisions(
    const std::filesystem::path& data_dir);

// Stores the revisions. A "state/revisions.json" that does not read is kept first: the caller
// then runs on empty revisions, and the old file is what the rollback guard would need.
[[nodiscard]] std::expected<void, PlatformError> save_revisions(
    const std::filesystem::path& data_dir, const core::Revisions& revisions, const WallClock& wall);

// The news read marks; any failure gives empty marks. Never fails.
[[nodiscard]] core::ReadState read_read_state(const std::filesystem::path& data_dir);
// The same, with what was ignored.
[[nodiscard]] Loaded<core::ReadState> load_read_state(const std::filesystem::path& data_dir);

// Stores the read marks. A "read.json" that does not read is kept first, as the other record files
// are: reading it gave empty marks, and the save would otherwise wipe the player's marks.
[[nodiscard]] std::expected<void, PlatformError> write_news_read_state(
    const std::filesystem::path& data_dir, const core::ReadState& state, const WallClock& wall);

// How the file under a record's name is told to read: the record's judge of its bytes, and the
// most of it that is read (a longer file does not read).
struct RecordFileRule {
  core::ExistingFile (*judge)(std::optional<std::string_view>);
  std::uint64_t max = 0;
};

// Before a save replaces `target`: when the file there cannot be read as the regular file within
// the rule's bound, or its bytes do not read as the record, keeps it beside the target as
// "<name>.unreadable-<unix seconds>" (with "-2", "-3", … when taken), as a hard link (of a link
// or a FIFO, the entry itself) or, where links are not possible, a copy of the regular file; the
// target itself is left in place for the atomic replace, which replaces the name and never writes
// through a link. Gives the kept file's path, none when nothing needed keeping, or the error that
// kept it from being kept, in which case the save must not go on.
[[nodiscard]] std::expected<std::optional<std::filesystem::path>, PlatformError>
keep_unreadable_file(const std::filesystem::path& target, const RecordFileRule& rule,
                     std::uint64_t unix_seconds);

// Writes `bytes` (a stored file's whole text) over `path`, keeping a file there that does not read
// by the rule beside it first, as keep_unreadable_file does.
[[nodiscard]] std::expected<void, PlatformError> write_keeping_unreadable(
    const std::filesystem::path& path, const RecordFileRule& rule, std::string_view bytes,
    const WallClock& wall);

}  // namespace kovra::platform
