// The self-update's steps that touch the program file and start processes, on Linux.

#include "app/update/launcher_updater.h"

#include "app/update/after_update.h"
#include "app/update/program_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kovra::app {
namespace {

using Failure = std::unexpected<std::string>;

bool folder_refused(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

std::string errno_text(std::string_view what, int error) {
  return fmt::format("{}: {}", what, std::strerror(error));
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string this_platform_name() {
  return "linux-x86_64";
}

std::expected<void, std::string> UpdaterOptions::start_detached(
    const std::filesystem::path& program) {
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) {
    return Failure("the new version could not be started");
  }
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  const std::string path = program.string();
  // The new version waits for this process to end before it takes the single-instance lock.
  auto arguments = after_update_arguments(this_process_id());
  char* argv[] = {const_cast<char*>(path.c_str()), arguments[0].data(), arguments[1].data(),
                  nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (error != 0) {
    return Failure(errno_text("the new version could not be started", error));
  }
  return {};
}

std::expected<void, std::string> replace_program(
    const std::filesystem::path& program, std::string_view package,
    const std::function<std::expected<void, std::string>(const std::filesystem::path&)>& start) {
  const auto [fresh, kept] = program_files_beside(program);

  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0755);
  if (fd < 0) {
    const int error = errno;
    if (folder_refused(error)) {
      return Failure("the program folder cannot be written");
    }
    return Failure(errno_text("the new version could not be written", error));
  }
  const bool written = write_all(fd, package) && ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
  const int write_error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(fresh.c_str());
    return Failure(errno_text("the new version could not be written", write_error));
  }
  // The old program stays reachable under a second name until the new one has started.
  if (::link(program.c_str(), kept.c_str()) != 0) {
    const int error = errno;
    ::unlink(fresh.c_str());
    return Failure(folder_refused(error) ? std::string("the program folder cannot be written")
                                         : errno_text("the program could not be kept", error));
  }
  if (::rename(fresh.c_str(), program.c_str()) != 0) {
    const int error = errno;
    ::unlink(fresh.c_str());
    ::unlink(kept.c_str());
    return Failure(errno_text("the program could not be replaced", error));
  }
  if (auto started = start(program); !started) {
    if (::rename(kept.c_str(), program.c_str()) != 0) {
      // The new version stays in the program's place, the old one under its kept name.
      const int error = errno;
      return Failure(fmt::format("{}; {}", started.error(),
                                 errno_text("the old version could not be put back", error)));
    }
    return Failure(std::move(started.error()));
  }
  ::unlink(kept.c_str());
  return {};
}

}  // namespace kovra::app
