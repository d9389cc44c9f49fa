#include "platform/storage/stored_records.h"

#include <cerrno>
#include <system_error>

#include "core/json/json.h"
#include "core/records/settings_json.h"
#include "core/records/state_files_json.h"
#include "core/records/user_config_json.h"
#include "platform/storage/data_dir.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;
namespace json = core::json;

namespace {

// Bounds the search for a free name; only a folder full of kept copies of one second reaches it.
constexpr unsigned kMaxKeepAttempts = 1000;

// The bytes of a record file, none when it is missing; a record that does not read becomes an
// error with the reader's text.
template <class T, class Decode>
std::expected<std::optional<T>, PlatformError> read_record(const fs::path& path, Decode&& decode) {
  auto bytes = read_file_whole(path);
  if (!bytes)
    return std::unexpected(bytes.error());
  if (!*bytes)
    return std::optional<T>();
  auto record = decode(**bytes);
  if (!record)
    return std::unexpected(PlatformError::other(record.error().to_string()));
  return std::optional<T>(std::move(*record));
}

// The file's bytes when it is there and readable; none otherwise (missing or not readable).
std::optional<std::string> bytes_if_readable(const fs::path& path) {
  auto bytes = read_file_whole(path);
  if (!bytes || !*bytes)
    return std::nullopt;
  return std::move(**bytes);
}

// Saves a record whose unreadable file is kept first.
template <class T>
std::expected<void, PlatformError> save_keeping(const fs::path& path, const T& record,
                                                const WallClock& wall) {
  return write_keeping_unreadable(path, &core::judge_existing_file<T>, json::to_stored_file(record),
                                  wall);
}

bool link_unsupported(const PlatformError& error) {
  switch (error.os_code) {
    case EPERM:
    case EXDEV:
    case EMLINK:
    case ENOTSUP:
    case ENOSYS:
      return true;
    default:
      return false;
  }
}

// Keeps the file under `kept` as a second name, or as a copy where the file system has no hard
// links; false when the name is taken.
std::expected<bool, PlatformError> keep_as(const fs::path& target, const fs::path& kept) {
  auto linked = link_file(target, kept);
  if (linked)
    return true;
  if (linked.error().kind == ErrorKind::AlreadyExists)
    return false;
  if (!link_unsupported(linked.error()))
    return std::unexpected(linked.error());
  auto bytes = read_file_whole(target);
  if (!bytes)
    return std::unexpected(bytes.error());
  if (!*bytes)
    return std::unexpected(PlatformError::from_errno(ENOENT, "read", path_text(target)));
  return create_new_file(kept, **bytes);
}

}  // namespace

std::expected<void, PlatformError> write_keeping_unreadable(
    const fs::path& path, core::ExistingFile (*judge)(std::optional<std::string_view>),
    std::string_view bytes, const WallClock& wall) {
  auto kept = keep_unreadable_file(path, judge, wall.unix_now());
  if (!kept)
    return std::unexpected(kept.error());
  if (*kept) {
    // The kept name must be on the disk before the replace can be.
    if (auto synced = sync_folder(path.parent_path()); !synced) {
      (void)remove_file_if_exists(**kept);
      return synced;
    }
  }
  // The file itself stays in place until the atomic replace, so a save that fails leaves it as it
  // was (and drops the copy just made).
  auto saved = write_file_atomic(path, bytes);
  if (!saved && *kept)
    (void)remove_file_if_exists(**kept);
  return saved;
}

std::expected<std::optional<fs::path>, PlatformError> keep_unreadable_file(
    const fs::path& target, core::ExistingFile (*judge)(std::optional<std::string_view>),
    std::uint64_t unix_seconds) {
  auto bytes = read_file_whole(target);
  core::ExistingFile existing = core::ExistingFile::Unreadable;
  if (bytes && !*bytes) {
    existing = core::ExistingFile::Missing;
  } else if (bytes) {
    existing = judge(**bytes);
  }
  if (!core::keep_before_save(existing))
    return std::optional<fs::path>();

  const std::string name = path_text(target.filename());
  for (unsigned attempt = 1; attempt <= kMaxKeepAttempts; ++attempt) {
    fs::path kept =
        target.parent_path() / text_path(core::kept_file_name(name, unix_seconds, attempt));
    auto made = keep_as(target, kept);
    if (!made)
      return std::unexpected(made.error());
    if (*made)
      return std::optional<fs::path>(std::move(kept));
  }
  return std::unexpected(PlatformError::other("no free name to keep the unreadable " + name));
}

core::Settings read_settings(const fs::path& data_dir) {
  const auto bytes = bytes_if_readable(data_file(data_dir, kSettingsFile));
  return core::settings_or_defaults(bytes ? std::optional<std::string_view>(*bytes) : std::nullopt);
}

std::expected<void, PlatformError> write_settings(const fs::path& data_dir,
                                                  const core::Settings& settings,
                                                  const WallClock& wall) {
  return save_keeping(data_file(data_dir, kSettingsFile), settings, wall);
}

std::expected<core::UserConfig, core::ConfigError> read_servers_file(const fs::path& data_dir) {
  auto text = read_servers_text(data_dir);
  if (!text) {
    return std::unexpected(core::ConfigError{
        core::ConfigError::Unreadable{std::string(kServersFile), std::move(text.error())}});
  }
  if (!*text)
    return core::UserConfig{};
  return servers_file_from_text(**text);
}

std::expected<core::UserConfig, core::ConfigError> servers_file_from_text(std::string_view text) {
  // Some editors start a file they save with a byte-order mark; the player opens this one in
  // whatever editor the system picks, so one leading mark is passed over (positions then count
  // from the character after it, as such an editor shows them).
  constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
  if (text.starts_with(kByteOrderMark))
    text.remove_prefix(kByteOrderMark.size());
  auto config = core::user_config_from_bytes(text);
  if (config)
    return std::move(*config);
  const json::Error& e = config.error();
  JsonFaultCategory category = JsonFaultCategory::Syntax;
  switch (e.kind) {
    case json::ErrorKind::Data:
      category = JsonFaultCategory::Data;
      break;
    case json::ErrorKind::Io:
      category = JsonFaultCategory::Io;
      break;
    case json::ErrorKind::Eof:
      category = JsonFaultCategory::Eof;
      break;
    case json::ErrorKind::Syntax:
      category = JsonFaultCategory::Syntax;
      break;
  }
  return std::unexpected(core::ConfigError{core::ConfigError::Invalid{
      std::string(kServersFile), servers_invalid_detail(category, e.line, e.column)}});
}

std::expected<std::optional<core::LaunchIntent>, PlatformError> read_launch_intent(
    const fs::path& data_dir) {
  return read_record<core::LaunchIntent>(data_file(data_dir, kLaunchIntentFile),
                                         core::launch_intent_from_bytes);
}

std::expected<void, PlatformError> save_launch_intent(
    const fs::path& data_dir, const std::optional<core::LaunchIntent>& intent) {
  const fs::path path = data_file(data_dir, kLaunchIntentFile);
  if (!intent)
    return remove_file_if_exists(path);
  return write_file_atomic(path, json::to_stored_file(*intent));
}

std::expected<core::Revisions, PlatformError> read_revisions(const fs::path& data_dir) {
  auto read =
      read_record<core::Revisions>(data_file(data_dir, kRevisionsFile), core::revisions_from_bytes);
  if (!read)
    return std::unexpected(read.error());
  return read->value_or(core::Revisions{});
}

std::expected<void, PlatformError> save_revisions(const fs::path& data_dir,
                                                  const core::Revisions& revisions,
                                                  const WallClock& wall) {
  return save_keeping(data_file(data_dir, kRevisionsFile), revisions, wall);
}

core::ReadState read_read_state(const fs::path& data_dir) {
  const auto bytes = bytes_if_readable(data_file(data_dir, kNewsReadFile));
  return core::read_state_or_empty(bytes ? std::optional<std::string_view>(*bytes) : std::nullopt);
}

std::expected<void, PlatformError> write_news_read_state(const fs::path& data_dir,
                                                         const core::ReadState& state,
                                                         const WallClock& wall) {
  return save_keeping(data_file(data_dir, kNewsReadFile), state, wall);
}

}  // namespace kovra::platform
