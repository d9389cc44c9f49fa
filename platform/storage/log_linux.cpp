#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/storage/files.h"
#include "platform/storage/log.h"

namespace kovra::platform {

namespace fs = std::filesystem;

std::expected<void, PlatformError> append_log_line(const fs::path& log_path, std::string_view line,
                                                   std::uint64_t limit) {
  if (auto made = create_folders(log_path.parent_path()); !made)
    return made;

  struct stat info{};
  if (::lstat(log_path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) >= limit) {
    if (auto moved = rename_file(log_path, rotated_log_path(log_path)); !moved)
      return moved;
  }

  // A link under the log's name would take the launcher's lines wherever it leads.
  const int fd =
      ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ELOOP)
      return std::unexpected(log_is_link(log_path));
    return std::unexpected(PlatformError::from_errno(errno, "open", log_path.string()));
  }
  auto written = write_all(fd, log_file_text(line));
  ::close(fd);
  return written;
}

std::string read_file_tail(const fs::path& path, std::uint64_t n) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return {};
  std::uint64_t start = 0;
  struct stat info{};
  if (::fstat(fd, &info) == 0) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    start = size > n ? size - n : 0;
  }
  std::string out;
  if (::lseek(fd, static_cast<off_t>(start), SEEK_SET) < 0) {
    ::close(fd);
    return out;
  }
  char buffer[65536];
  while (out.size() < n) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, n - out.size()));
    const ssize_t got = ::read(fd, buffer, want);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return out;
}

}  // namespace kovra::platform
