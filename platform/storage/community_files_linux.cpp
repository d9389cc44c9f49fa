#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/community/news_covers.h"
#include "core/encoding/utf8.h"
#include "platform/storage/community_files.h"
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
  return data_dir / kCoversFolder / std::string(key);
}

// A fresh file only this write created (never one planted under the temporary name), readable by
// its owner alone, flushed; then renamed over the target.
std::expected<void, PlatformError> write_secret_file(const fs::path& target,
                                                     std::string_view bytes) {
  if (auto made = create_folders(target.parent_path()); !made)
    return made;
  const fs::path temp = next_temp_file_path(target);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return std::unexpected(PlatformError::from_errno(errno, "open", temp.string()));
  auto written = write_all(fd, bytes);
  if (written && ::fchmod(fd, 0600) != 0)
    written = std::unexpected(PlatformError::from_errno(errno, "chmod", temp.string()));
  if (written && ::fsync(fd) != 0)
    written = std::unexpected(PlatformError::from_errno(errno, "flush", temp.string()));
  ::close(fd);
  if (written)
    written = rename_file(temp, target);
  if (!written) {
    std::error_code ignored;
    fs::remove(temp, ignored);
  }
  return written;
}

}  // namespace

std::expected<std::optional<core::SigninKey>, PlatformError> read_signin_key(
    const fs::path& data_dir) {
  auto bytes = read_file_limited(data_dir / kSigninKeyFile, kSigninKeyReadLimit);
  if (!bytes)
    return std::unexpected(bytes.error());
  if (!*bytes)
    return std::nullopt;
  // The texts never quote the file: what it holds may be a key all the same.
  if ((*bytes)->size() > kSigninKeyReadLimit)
    return std::unexpected(PlatformError::of(
        ErrorKind::InvalidInput, "larger than " + std::to_string(kSigninKeyReadLimit) + " bytes"));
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
  return write_secret_file(file, *key);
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
  const int fd = ::open(file->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  struct stat info{};
  std::optional<std::string> bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::string out;
    char buffer[65536];
    bool failed = false;
    // One byte past the limit tells a file that is too long.
    while (out.size() <= kCoverReadLimit) {
      const auto want = std::min<std::size_t>(sizeof buffer, kCoverReadLimit + 1 - out.size());
      const ssize_t got = ::read(fd, buffer, want);
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0) {
        failed = true;
        break;
      }
      if (got == 0)
        break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    if (!failed && out.size() <= kCoverReadLimit)
      bytes = std::move(out);
  }
  ::close(fd);
  return bytes;
}

bool cover_is_cached(const fs::path& data_dir, std::string_view key) {
  auto file = cover_file(data_dir, key);
  if (!file)
    return false;
  std::error_code ec;
  const fs::file_status status = fs::status(*file, ec);
  if (ec || !fs::is_regular_file(status))
    return false;
  const auto size = fs::file_size(*file, ec);
  return !ec && size <= kCoverReadLimit;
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
  std::error_code ec;
  fs::directory_iterator listing(folder, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory)
      return {};
    return std::unexpected(PlatformError::from_errno(ec.value(), "list", folder.string()));
  }
  for (; listing != fs::directory_iterator(); listing.increment(ec)) {
    if (ec)
      return std::unexpected(PlatformError::from_errno(ec.value(), "list", folder.string()));
    const std::string name = listing->path().filename().string();
    if (core::utf8_valid(name) && std::ranges::find(kept, name) != kept.end())
      continue;
    // Only plain files directly here are removed: no recursion, and a link is never followed.
    const fs::file_status status = listing->symlink_status(ec);
    if (ec)
      return std::unexpected(
          PlatformError::from_errno(ec.value(), "stat", listing->path().string()));
    if (!fs::is_regular_file(status))
      return std::unexpected(PlatformError::from_errno(EISDIR, "remove", listing->path().string()));
    if (::unlink(listing->path().c_str()) != 0 && errno != ENOENT)
      return std::unexpected(PlatformError::from_errno(errno, "remove", listing->path().string()));
  }
  return {};
}

}  // namespace kovra::platform
