#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

std::atomic<std::uint64_t> g_temp_counter{0};

PlatformError from_error_code(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    return PlatformError::from_errno(ec.value());
  }
  return PlatformError::other(ec.message());
}

// Closes on scope exit unless released; keeps every early return from leaking the descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] std::expected<void, PlatformError> close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
      return std::unexpected(PlatformError::from_errno(errno));
    }
    return {};
  }

 private:
  int fd_;
};

std::expected<std::optional<std::string>, PlatformError> read_up_to(
    const fs::path& path, std::optional<std::uint64_t> cap) {
  const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) {
    if (errno == ENOENT)
      return std::optional<std::string>{};
    return std::unexpected(PlatformError::from_errno(errno));
  }
  Fd fd(raw);
  std::string out;
  char buffer[65536];
  while (!cap || out.size() < *cap) {
    std::size_t want = sizeof buffer;
    if (cap)
      want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *cap - out.size()));
    const ssize_t got = ::read(fd.get(), buffer, want);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return std::unexpected(PlatformError::from_errno(errno));
    }
    if (got == 0)
      break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return std::optional<std::string>{std::move(out)};
}

}  // namespace

fs::path temp_file_path(const fs::path& target, std::uint64_t pid, std::uint64_t counter) {
  fs::path out = target;
  // One format call, not a chain of string operator+: g++ 12 at -O3 reports a false overlap
  // (-Wrestrict) inside the chain.
  out += fmt::format(".{}.{}.tmp", pid, counter);
  return out;
}

fs::path next_temp_file_path(const fs::path& target) {
  const std::uint64_t counter = g_temp_counter.fetch_add(1, std::memory_order_relaxed);
  return temp_file_path(target, static_cast<std::uint64_t>(::getpid()), counter);
}

std::expected<void, PlatformError> create_folders(const fs::path& folder) {
  if (folder.empty())
    return {};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec)
    return std::unexpected(from_error_code(ec));
  return {};
}

std::expected<void, PlatformError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR)
        continue;
      return std::unexpected(PlatformError::from_errno(errno));
    }
    if (wrote == 0)
      return std::unexpected(PlatformError::write_zero());
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

std::expected<fs::path, PlatformError> write_temp_file(const fs::path& target,
                                                       std::string_view bytes) {
  if (!target.has_filename() || target == target.root_path()) {
    return std::unexpected(PlatformError::other("no parent"));
  }
  if (auto made = create_folders(target.parent_path()); !made)
    return std::unexpected(made.error());

  const fs::path temp = next_temp_file_path(target);
  const int raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (raw < 0)
    return std::unexpected(PlatformError::from_errno(errno));
  Fd fd(raw);

  auto written = write_all(fd.get(), bytes);
  // The data must be on the disk before the rename publishes it; otherwise a power cut can leave
  // the target renamed but empty.
  if (written && ::fsync(fd.get()) != 0)
    written = std::unexpected(PlatformError::from_errno(errno));
  if (written)
    written = fd.close();
  if (!written) {
    ::unlink(temp.c_str());
    return std::unexpected(written.error());
  }
  return temp;
}

std::expected<void, PlatformError> rename_file(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    return std::unexpected(PlatformError::from_errno(errno));
  return {};
}

std::expected<void, PlatformError> write_file_atomic(const fs::path& target,
                                                     std::string_view bytes) {
  auto temp = write_temp_file(target, bytes);
  if (!temp)
    return std::unexpected(temp.error());
  if (auto renamed = rename_file(*temp, target); !renamed) {
    ::unlink(temp->c_str());
    return renamed;
  }
  return {};
}

std::expected<std::optional<std::string>, PlatformError> read_file_limited(const fs::path& path,
                                                                           std::uint64_t max) {
  if (max == UINT64_MAX)
    return read_up_to(path, std::nullopt);
  return read_up_to(path, max + 1);
}

std::expected<std::optional<std::string>, PlatformError> read_file_whole(const fs::path& path) {
  return read_up_to(path, std::nullopt);
}

std::expected<bool, PlatformError> create_new_file(const fs::path& path, std::string_view bytes) {
  const int raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (raw < 0) {
    if (errno == EEXIST)
      return false;
    return std::unexpected(PlatformError::from_errno(errno));
  }
  Fd fd(raw);
  if (auto written = write_all(fd.get(), bytes); !written)
    return std::unexpected(written.error());
  if (auto closed = fd.close(); !closed)
    return std::unexpected(closed.error());
  return true;
}

std::expected<void, PlatformError> remove_file_if_exists(const fs::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(PlatformError::from_errno(errno));
  return {};
}

}  // namespace kovra::platform
