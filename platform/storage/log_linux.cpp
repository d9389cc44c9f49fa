#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/storage/files.h"
#include "platform/storage/log.h"

namespace kovra::platform {

namespace fs = std::filesystem;

std::expected<void, PlatformError> append_to_log_file(const fs::path& log_path,
                                                      std::string_view bytes) {
  // A link under the log's name would take the launcher's lines wherever it leads.
  const int fd =
      ::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ELOOP)
      return std::unexpected(log_is_link(log_path));
    return std::unexpected(PlatformError::from_errno(errno, "open", log_path.string()));
  }
  auto written = write_all(fd, bytes);
  ::close(fd);
  return written;
}

}  // namespace kovra::platform
