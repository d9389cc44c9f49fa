#pragma once

// The sign-in key and the news cache in the data directory: the key file, the two cached feed
// documents and the cover images. The key and the cover names are judged before any file is
// touched; reads of these files, whose content comes from outside, are bounded.

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/community/signin.h"
#include "core/records/news.h"
#include "platform/base/error.h"

namespace kovra::platform {

inline constexpr std::string_view kSigninKeyFile = "signin.key";
inline constexpr std::string_view kCoversFolder = "state/news/covers";
inline constexpr std::uint64_t kSigninKeyReadLimit = 4096;
inline constexpr std::uint64_t kNewsCacheReadLimit = 6291456;
inline constexpr std::uint64_t kCoverReadLimit = 3145728;

// The kept key when the file holds one by the key rule; none when missing. A file over the limit,
// not UTF-8 or refused by the rule is an error whose text does not show the file's content.
[[nodiscard]] std::expected<std::optional<core::SigninKey>, PlatformError> read_signin_key(
    const std::filesystem::path& data_dir);
// Writes the key readable by its owner only, through a temporary file created for this write
// alone; none removes the file.
[[nodiscard]] std::expected<void, PlatformError> write_signin_key(
    const std::filesystem::path& data_dir, const std::optional<std::string>& key);

[[nodiscard]] std::expected<std::optional<std::string>, PlatformError> read_news_cache(
    const std::filesystem::path& data_dir, core::NewsSource source);
[[nodiscard]] std::expected<void, PlatformError> write_news_cache(
    const std::filesystem::path& data_dir, core::NewsSource source,
    const std::optional<std::string>& bytes);

[[nodiscard]] std::optional<std::string> read_news_cover(const std::filesystem::path& data_dir,
                                                         std::string_view key);
[[nodiscard]] bool cover_is_cached(const std::filesystem::path& data_dir, std::string_view key);
[[nodiscard]] std::expected<void, PlatformError> write_news_cover(
    const std::filesystem::path& data_dir, std::string_view key, std::string_view bytes);
// Deletes every regular file directly in the covers folder whose name is not kept; folders and
// links in it are left alone and end the pass with an error.
[[nodiscard]] std::expected<void, PlatformError> prune_news_covers(
    const std::filesystem::path& data_dir, std::span<const std::string> kept);

// A regular file itself, at most `max` bytes (files.h's read_regular_file_limited); none for a
// missing file, a link, anything but a regular file, a longer file or a failed read.
[[nodiscard]] std::optional<std::string> read_regular_file(const std::filesystem::path& path,
                                                           std::uint64_t max);

// The system's part of the files above.

// Deletes a regular file itself; a missing one counts as success, and a folder or a link is left
// and fails the call.
[[nodiscard]] std::expected<void, PlatformError> remove_regular_file(
    const std::filesystem::path& path);

}  // namespace kovra::platform
