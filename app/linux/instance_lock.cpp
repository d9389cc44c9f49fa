/*
 * Tries an exclusive flock on a per-user file without waiting, and tells a lock held elsewhere
 * from a failure to try.
 */
#include "app/linux/instance_lock.h"

#include "app/app_identity.h"

#include <glib.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kovra::app {

std::expected<InstanceLock, std::string> take_instance_lock(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Without O_CLOEXEC a program started from here would inherit the descriptor and could hold the
  // lock after this process ends.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return std::unexpected(file.string() + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
    return InstanceLock::Taken;  // the descriptor stays open: the lock lives with the process
  // Saved first, since close may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK)
    return InstanceLock::HeldElsewhere;
  return std::unexpected(file.string() + ": " + std::strerror(error));
}

std::filesystem::path instance_lock_file() {
  return std::filesystem::path(g_get_user_runtime_dir()) / (std::string(kAppId) + ".lock");
}

}  // namespace kovra::app
