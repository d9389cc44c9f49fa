#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/storage/community_files.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

std::optional<std::string> read_regular_file(const fs::path& path, std::uint64_t max) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  struct stat info{};
  std::optional<std::string> bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::string out;
    char buffer[65536];
    bool failed = false;
    // One byte past the limit tells a file that is too long.
    while (out.size() <= max) {
      const auto want =
          static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, max + 1 - out.size()));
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
    if (!failed && out.size() <= max)
      bytes = std::move(out);
  }
  ::close(fd);
  return bytes;
}

std::expected<void, PlatformError> remove_regular_file(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec)
    return std::unexpected(PlatformError::from_errno(ec.value(), "stat", path.string()));
  if (!fs::is_regular_file(status))
    return std::unexpected(PlatformError::from_errno(EISDIR, "remove", path.string()));
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(PlatformError::from_errno(errno, "remove", path.string()));
  return {};
}

}  // namespace kovra::platform
