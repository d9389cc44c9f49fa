#include "platform/storage/stored_records.h"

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
  auto kept = keep_unreadable_file(path, &core::judge_existing_file<T>, wall.unix_now());
  if (!kept)
    return std::unexpected(kept.error());
  return write_file_atomic(path, json::to_stored_file(record));
}

}  // namespace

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

  const std::string name = target.filename().string();
  for (unsigned attempt = 1; attempt <= kMaxKeepAttempts; ++attempt) {
    fs::path kept = target.parent_path() / core::kept_file_name(name, unix_seconds, attempt);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(kept, ec)))
      continue;
    if (auto moved = rename_file(target, kept); !moved)
      return std::unexpected(moved.error());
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
  auto config = core::user_config_from_bytes(**text);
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
                                                         const core::ReadState& state) {
  return write_file_atomic(data_file(data_dir, kNewsReadFile), json::to_stored_file(state));
}

}  // namespace kovra::platform
