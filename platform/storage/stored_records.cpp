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
std::expected<std::optional<T>, PlatformError> read_record(const fs::path& path, std::uint64_t max,
                                                           Decode&& decode) {
  auto bytes = read_regular_file_limited(path, max);
  if (!bytes)
    return std::unexpected(bytes.error());
  if (!*bytes)
    return std::optional<T>();
  auto record = decode(**bytes);
  if (!record)
    return std::unexpected(PlatformError::other(record.error().to_string()));
  return std::optional<T>(std::move(*record));
}

// The file's bytes when it is there and readable; none otherwise (missing, not readable, or
// refused, which is told).
Loaded<std::optional<std::string>> bytes_if_readable(const fs::path& path, std::uint64_t max) {
  auto bytes = read_regular_file_limited(path, max);
  if (bytes)
    return {.record = std::move(*bytes), .ignored = std::nullopt};
  if (regular_read_refused(bytes.error()))
    return {.record = std::nullopt, .ignored = std::move(bytes.error())};
  return {};
}

std::optional<std::string_view> view_of(const std::optional<std::string>& bytes) {
  return bytes ? std::optional<std::string_view>(*bytes) : std::nullopt;
}

// Saves a record whose unreadable file is kept first.
template <class T>
std::expected<void, PlatformError> save_keeping(const fs::path& path, const T& record,
                                                std::uint64_t max, const WallClock& wall) {
  return write_keeping_unreadable(path, {.judge = &core::judge_existing_file<T>, .max = max},
                                  json::to_stored_file(record), wall);
}

enum class Keeping : std::uint8_t { Kept, NameTaken, NothingToCopy };

// A copy of the regular file under `target`, a piece at a time, made whole beside `kept` and then
// published there. What is no regular file (a link, a FIFO, a folder) is never read for a copy:
// nothing of it is kept, and the save's replace of the name leaves what a link leads to alone.
std::expected<Keeping, PlatformError> copy_as(const fs::path& target, const fs::path& kept) {
  auto held = HeldFile::open_regular(target);
  if (!held) {
    if (no_regular_file(held.error()))
      return Keeping::NothingToCopy;
    return std::unexpected(held.error());
  }
  if (!*held)
    return std::unexpected(PlatformError::file_not_found("read", path_text(target)));
  auto temp = copy_to_temp_file(**held, kept);
  if (!temp)
    return std::unexpected(temp.error());
  auto published = publish_new_file(*temp, kept);
  if (!published) {
    (void)remove_file_if_exists(*temp);
    return std::unexpected(published.error());
  }
  return *published ? Keeping::Kept : Keeping::NameTaken;
}

// Keeps the file under `kept` as a second name (of a link or a FIFO, the entry itself), or as a
// copy where the file system has no hard links.
std::expected<Keeping, PlatformError> keep_as(const fs::path& target, const fs::path& kept) {
  auto linked = link_file(target, kept);
  if (linked)
    return Keeping::Kept;
  if (linked.error().kind == ErrorKind::AlreadyExists)
    return Keeping::NameTaken;
  if (!link_unsupported(linked.error()))
    return std::unexpected(linked.error());
  return copy_as(target, kept);
}

}  // namespace

std::expected<void, PlatformError> write_keeping_unreadable(const fs::path& path,
                                                            const RecordFileRule& rule,
                                                            std::string_view bytes,
                                                            const WallClock& wall) {
  auto kept = keep_unreadable_file(path, rule, wall.unix_now());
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
    const fs::path& target, const RecordFileRule& rule, std::uint64_t unix_seconds) {
  auto bytes = read_regular_file_limited(target, rule.max);
  core::ExistingFile existing = core::ExistingFile::Unreadable;
  if (bytes && !*bytes) {
    existing = core::ExistingFile::Missing;
  } else if (bytes) {
    existing = rule.judge(**bytes);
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
    if (*made == Keeping::NothingToCopy)
      return std::optional<fs::path>();
    if (*made == Keeping::Kept)
      return std::optional<fs::path>(std::move(kept));
  }
  return std::unexpected(PlatformError::other("no free name to keep the unreadable " + name));
}

Loaded<core::Settings> load_settings(const fs::path& data_dir) {
  auto bytes = bytes_if_readable(data_file(data_dir, kSettingsFile), kSettingsReadLimit);
  return {.record = core::settings_or_defaults(view_of(bytes.record)),
          .ignored = std::move(bytes.ignored)};
}

core::Settings read_settings(const fs::path& data_dir) {
  return load_settings(data_dir).record;
}

std::expected<void, PlatformError> write_settings(const fs::path& data_dir,
                                                  const core::Settings& settings,
                                                  const WallClock& wall) {
  return save_keeping(data_file(data_dir, kSettingsFile), settings, kSettingsReadLimit, wall);
}

Loaded<std::expected<core::UserConfig, core::ConfigError>> load_servers_file(
    const fs::path& data_dir) {
  auto text = read_servers_text(data_dir);
  if (!text) {
    std::optional<PlatformError> ignored;
    if (regular_read_refused(text.error()))
      ignored = text.error();
    return {.record = std::unexpected(core::ConfigError{core::ConfigError::Unreadable{
                std::string(kServersFile), std::move(text.error().text)}}),
            .ignored = std::move(ignored)};
  }
  if (!*text)
    return {.record = core::UserConfig{}, .ignored = std::nullopt};
  return {.record = servers_file_from_text(**text), .ignored = std::nullopt};
}

std::expected<core::UserConfig, core::ConfigError> read_servers_file(const fs::path& data_dir) {
  return load_servers_file(data_dir).record;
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
                                         kLaunchIntentReadLimit, core::launch_intent_from_bytes);
}

std::expected<void, PlatformError> save_launch_intent(
    const fs::path& data_dir, const std::optional<core::LaunchIntent>& intent) {
  const fs::path path = data_file(data_dir, kLaunchIntentFile);
  if (!intent)
    return remove_file_if_exists(path);
  return write_file_atomic(path, json::to_stored_file(*intent));
}

std::expected<core::Revisions, PlatformError> read_revisions(const fs::path& data_dir) {
  auto read = read_record<core::Revisions>(data_file(data_dir, kRevisionsFile), kRevisionsReadLimit,
                                           core::revisions_from_bytes);
  if (!read)
    return std::unexpected(read.error());
  return read->value_or(core::Revisions{});
}

std::expected<void, PlatformError> save_revisions(const fs::path& data_dir,
                                                  const core::Revisions& revisions,
                                                  const WallClock& wall) {
  return save_keeping(data_file(data_dir, kRevisionsFile), revisions, kRevisionsReadLimit, wall);
}

Loaded<core::ReadState> load_read_state(const fs::path& data_dir) {
  auto bytes = bytes_if_readable(data_file(data_dir, kNewsReadFile), kReadMarksReadLimit);
  return {.record = core::read_state_or_empty(view_of(bytes.record)),
          .ignored = std::move(bytes.ignored)};
}

core::ReadState read_read_state(const fs::path& data_dir) {
  return load_read_state(data_dir).record;
}

std::expected<void, PlatformError> write_news_read_state(const fs::path& data_dir,
                                                         const core::ReadState& state,
                                                         const WallClock& wall) {
  return save_keeping(data_file(data_dir, kNewsReadFile), state, kReadMarksReadLimit, wall);
}

}  // namespace kovra::platform
