/*
 * Deletes one directory entry only when the name itself is a regular file, judging it by its type
 * first and then unlinking it.
 */
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/storage/community_files.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

std::expected<void, PlatformError> remove_regular_file(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec)
    return std::unexpected(PlatformError::from_errno(ec.value(), "stat", path.string()));
  // unlink would also remove a link or a FIFO, so this test is what spares them; all refused kinds
  // report EISDIR.
  if (!fs::is_regular_file(status))
    return std::unexpected(PlatformError::from_errno(EISDIR, "remove", path.string()));
  // ENOENT here means the file vanished after the check, so it counts as removed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(PlatformError::from_errno(errno, "remove", path.string()));
  return {};
}

}  // namespace kovra::platform
