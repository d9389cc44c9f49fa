#include "platform/storage/community_files.h"

#include <algorithm>

#include "core/community/news_covers.h"
#include "core/encoding/utf8.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

fs::path news_cache_file(const fs::path& data_dir, core::NewsSource source) {
  return data_dir / "state/news" /
         (source == core::NewsSource::Site ? "news.json" : "steam-news.json");
}

std::optional<fs::path> cover_file(const fs::path& data_dir, std::string_view key) {
  if (!core::is_cover_cache_name(key))
    return std::nullopt;
  return data_dir / kCoversFolder / text_path(key);
}

}  // namespace

std::expected<std::optional<core::SigninKey>, PlatformError> read_signin_key(
    const fs::path& data_dir) {
  // Only the file itself: a link is not followed, and a FIFO or a device under the name is not
  // waited on nor read without end.
  auto bytes = read_regular_file_limited(data_dir / kSigninKeyFile, kSigninKeyReadLimit);
  if (!bytes)
    return std::unexpected(bytes.error());
  if (!*bytes)
    return std::nullopt;
  // The texts never quote the file: what it holds may be a key all the same.
  auto key = core::utf8_valid(**bytes) ? core::check_signin_key(**bytes) : std::nullopt;
  if (!key)
    return std::unexpected(PlatformError::of(ErrorKind::InvalidInput, "not a sign-in key"));
  return key;
}

std::expected<void, PlatformError> write_signin_key(const fs::path& data_dir,
                                                    const std::optional<std::string>& key) {
  const fs::path file = data_dir / kSigninKeyFile;
  if (!key)
    return remove_file_if_exists(file);
  return write_file_atomic(file, *key, NewFile{FileAccess::OwnerOnly});
}

std::expected<std::optional<std::string>, PlatformError> read_news_cache(const fs::path& data_dir,
                                                                         core::NewsSource source) {
  return read_file_limited(news_cache_file(data_dir, source), kNewsCacheReadLimit);
}

std::expected<void, PlatformError> write_news_cache(const fs::path& data_dir,
                                                    core::NewsSource source,
                                                    const std::optional<std::string>& bytes) {
  const fs::path file = news_cache_file(data_dir, source);
  if (!bytes)
    return remove_file_if_exists(file);
  return write_file_atomic(file, *bytes);
}

std::optional<std::string> read_news_cover(const fs::path& data_dir, std::string_view key) {
  auto file = cover_file(data_dir, key);
  if (!file)
    return std::nullopt;
  // Whatever sits under the name in the covers folder is opened as the page asks: a link could
  // lead out of the folder, and a FIFO or device would hold the reading thread long past the read's
  // limit. Only a regular file itself is served.
  return read_regular_file(*file, kCoverReadLimit);
}

std::optional<std::string> read_regular_file(const fs::path& path, std::uint64_t max) {
  auto bytes = read_regular_file_limited(path, max);
  if (!bytes || !*bytes)
    return std::nullopt;
  return std::move(**bytes);
}

bool cover_is_cached(const fs::path& data_dir, std::string_view key) {
  auto file = cover_file(data_dir, key);
  if (!file)
    return false;
  const auto info = target_info(*file);
  return info && *info && (*info)->kind == EntryKind::File && (*info)->size <= kCoverReadLimit;
}

std::expected<void, PlatformError> write_news_cover(const fs::path& data_dir, std::string_view key,
                                                    std::string_view bytes) {
  auto file = cover_file(data_dir, key);
  if (!file)
    return std::unexpected(PlatformError{ErrorKind::InvalidInput, 0, "bad cover key", {}, {}});
  return write_file_atomic(*file, bytes);
}

std::expected<void, PlatformError> prune_news_covers(const fs::path& data_dir,
                                                     std::span<const std::string> kept) {
  const fs::path folder = data_dir / kCoversFolder;
  auto entries = list_folder(folder);
  if (!entries) {
    if (entries.error().is_not_found())
      return {};
    return std::unexpected(std::move(entries.error()));
  }
  for (const FolderEntry& entry : *entries) {
    if (core::utf8_valid(entry.name) && std::ranges::find(kept, entry.name) != kept.end())
      continue;
    // Only plain files directly here are removed: no recursion, and a link is never followed.
    if (auto removed = remove_regular_file(entry.path); !removed)
      return removed;
  }
  return {};
}

}  // namespace kovra::platform
