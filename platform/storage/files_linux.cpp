/*
 * Wraps Linux file system calls so that failures come back as values: PlatformError carries the
 * errno code, the operation and usually the path. A new file goes through open_new_file, write_all
 * and finish_new_file, and then gets its final name by rename_file, publish_new_file or
 * replace_keeping_old; discard_new_file is the way out when a step fails. Writing, syncing,
 * linking and much of the renaming go through the table returned by file_calls(), while opening,
 * reading, stat and listing call the system directly. Where callers need to tell a missing file
 * from a failure, it is an empty optional rather than an error.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

// Callers read errno straight after a failed call, so whatever the table holds must report failure
// through errno as the system calls do.
const FileCalls& calls() {
  return file_calls();
}

// The default argument reads errno at the moment of the call. When a close, unlink or lstat comes
// between the failure and this call, save the code first and pass it in, since those can overwrite
// errno.
PlatformError system_error(std::string_view operation, const fs::path& path, int code = errno) {
  return PlatformError::from_errno(code, operation, path.string());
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
  [[nodiscard]] std::expected<void, PlatformError> close(const fs::path& path) {
    const int fd = fd_;
    // Cleared before the close, so the destructor cannot close the same number again after another
    // open has been given it.
    fd_ = -1;
    // Linux has already released the descriptor when close reports EINTR, so this counts as
    // closed; a retry could hit a descriptor opened elsewhere.
    if (::close(fd) != 0 && errno != EINTR)
      return std::unexpected(system_error("close", path));
    return {};
  }

 private:
  int fd_;
};

::mode_t file_mode(FileAccess access) {
  switch (access) {
    case FileAccess::OwnerOnly:
      return 0600;
    case FileAccess::Program:
      return 0755;
    case FileAccess::Shared:
      break;
  }
  // Shared files ask for read and write for everybody and leave the umask to narrow it: with umask
  // 022 the file ends up as 0644.
  return 0666;
}

}  // namespace

FileCalls system_file_calls() {
  // The entries are matched to the members by position. The rename, no-replace rename and link
  // lambdas have the same signature, so swapping two of them would still compile.
  return FileCalls{
      [](NativeFile fd) { return ::fsync(static_cast<int>(fd)); },
      [](const char* from, const char* to) { return ::rename(from, to); },
      [](const char* from, const char* to) {
        return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
      },
      [](const char* from, const char* to) { return ::link(from, to); },
      [](const char* path) { return ::unlink(path); },
      [](NativeFile fd, const char* bytes, std::size_t count) -> std::int64_t {
        return ::write(static_cast<int>(fd), bytes, count);
      },
  };
}

std::expected<void, PlatformError> create_folders(const fs::path& folder) {
  // The parent path of a bare file name is empty and means the current folder, so there is nothing
  // to create.
  if (folder.empty())
    return {};
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec)
    return {};
  return std::unexpected(PlatformError::from_errno(ec.value(), "create folder", folder.string()));
}

// Writes until nothing is left, because one call may take only part: of 10 bytes it may accept 4,
// and the next round offers the other 6. An interrupted call is repeated with the same bytes. A
// result of zero is an error, since looping on it might never end.
std::expected<void, PlatformError> write_all(NativeFile fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::int64_t wrote = calls().write(fd, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR)
        continue;
      return std::unexpected(PlatformError::from_errno(errno, "write"));
    }
    if (wrote == 0)
      return std::unexpected(PlatformError::write_zero());
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

// O_EXCL makes the call fail if the name is already taken, even by a link. On success the caller
// owns the bare descriptor and must hand it to finish_new_file or discard_new_file.
std::expected<NativeFile, PlatformError> open_new_file(const fs::path& path, const NewFile& file) {
  const ::mode_t mode = file_mode(file.access);
  const int raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (raw < 0)
    return std::unexpected(system_error("create", path));
  // The umask only takes bits away; a mode that must hold is set as it stands.
  if (file.access != FileAccess::Shared && ::fchmod(raw, mode) != 0) {
    // Built before the clean-up, whose close and unlink could replace the errno left by fchmod.
    const PlatformError error = system_error("chmod", path);
    discard_new_file(raw, path);
    return std::unexpected(error);
  }
  return raw;
}

// Takes over the descriptor and closes it on failure too, but leaves the file in place. A caller
// that then discards the file must pass -1 to discard_new_file, or the number would be closed
// twice.
std::expected<void, PlatformError> finish_new_file(NativeFile file, const fs::path& path) {
  Fd fd(static_cast<int>(file));
  // The data must be on the disk before a rename publishes it; otherwise a power cut can leave
  // the target renamed but empty.
  if (calls().sync(file) != 0)
    return std::unexpected(system_error("flush", path));
  return fd.close(path);
}

// Removes the name even when there is no descriptor left to close, which -1 stands for. Failures
// are ignored because this already runs on an error path.
void discard_new_file(NativeFile file, const fs::path& path) {
  if (file != -1)
    ::close(static_cast<int>(file));
  ::unlink(path.c_str());
}

std::expected<void, PlatformError> rename_file(const fs::path& from, const fs::path& to) {
  if (calls().rename(from.c_str(), to.c_str()) != 0)
    return std::unexpected(system_error("rename", to));
  return {};
}

// Gives true when the file now has the name `to`, and false when that name was already taken. In
// both cases, and on an error, it tries to remove `from`, so the caller should not count on that
// file afterwards.
std::expected<bool, PlatformError> publish_new_file(const fs::path& from, const fs::path& to) {
  if (calls().rename_noreplace(from.c_str(), to.c_str()) == 0)
    return true;
  int code = errno;
  if (code == EINVAL || code == ENOSYS || code == ENOTSUP) {
    // A file system without the no-replace rename: a link fails just the same on a taken name.
    if (calls().link(from.c_str(), to.c_str()) == 0) {
      (void)calls().unlink(from.c_str());
      return true;
    }
    // From here on the link's error decides, so a taken name found by either method reaches the
    // EEXIST check below.
    code = errno;
  }
  (void)calls().unlink(from.c_str());
  if (code == EEXIST)
    return false;
  return std::unexpected(system_error("publish", to, code));
}

// Links the old file as `kept`, then renames `fresh` over the target. The link fails if `kept`
// already exists, so a leftover from an earlier run stops the replacement before anything changes.
// After success the old content stays under `kept` until drop_kept_file removes it.
std::expected<void, KeepFailure> replace_keeping_old(const fs::path& fresh, const fs::path& target,
                                                     const fs::path& kept) {
  // The old file stays where it is and gets a second name, so the target is never missing.
  if (calls().link(target.c_str(), kept.c_str()) != 0)
    return std::unexpected(KeepFailure{KeepStep::Keep, system_error("link", kept), std::nullopt});
  if (calls().rename(fresh.c_str(), target.c_str()) != 0) {
    // Captured before the unlink below, which can change errno.
    const PlatformError error = system_error("rename", target);
    (void)calls().unlink(kept.c_str());
    return std::unexpected(KeepFailure{KeepStep::Replace, error, std::nullopt});
  }
  return {};
}

void drop_kept_file(const fs::path& kept) {
  (void)calls().unlink(kept.c_str());
}

// Picks out missing permission and read-only file systems; a full disk, for example, gives false.
bool write_refused(const PlatformError& error) {
  return error.os_code == EACCES || error.os_code == EPERM || error.os_code == EROFS;
}

std::expected<void, PlatformError> link_file(const fs::path& from, const fs::path& to) {
  if (calls().link(from.c_str(), to.c_str()) != 0)
    return std::unexpected(system_error("link", to));
  return {};
}

// Separates links that cannot be made here, such as across file systems (EXDEV) or past the link
// limit (EMLINK), from other failures like a taken name, which gives false.
bool link_unsupported(const PlatformError& error) {
  switch (error.os_code) {
    case EPERM:
    case EXDEV:
    case EMLINK:
    case ENOTSUP:
    case ENOSYS:
      return true;
    default:
      return false;
  }
}

// A rename or a new name is recorded in the folder, not in the file, so syncing the file alone
// does not make it survive a power cut.
std::expected<void, PlatformError> sync_folder(const fs::path& folder) {
  const int raw = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (raw < 0)
    return std::unexpected(system_error("open", folder));
  Fd fd(raw);
  if (calls().sync(fd.get()) != 0)
    return std::unexpected(system_error("flush", folder));
  return fd.close(folder);
}

// Follows links and does not check what kind of entry it opened; open_regular does both checks.
std::expected<std::optional<HeldFile>, PlatformError> HeldFile::open(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT)
      return std::optional<HeldFile>{};
    return std::unexpected(system_error("open", path));
  }
  return std::optional<HeldFile>{HeldFile(fd, path)};
}

std::expected<std::optional<HeldFile>, PlatformError> HeldFile::open_regular(const fs::path& path) {
  // O_NONBLOCK matters for a named pipe: a plain read-only open would wait for a writer before the
  // type check below could turn the pipe away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT)
      return std::optional<HeldFile>{};
    struct stat named{};
    // ELOOP can also come from a chain of links in the folders above, so lstat confirms that the
    // last part itself is a link before the error says so.
    if (code == ELOOP && ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode))
      return std::unexpected(PlatformError{ErrorKind::InvalidInput, 0,
                                           std::string(kLinkNotFollowed), "open", path.string()});
    return std::unexpected(system_error("open", path, code));
  }
  // Owned from here on, so the early returns below close the descriptor. The type is checked on
  // the open file, so a later rename cannot change the answer.
  HeldFile file(fd, path);
  struct stat info{};
  if (::fstat(fd, &info) != 0)
    return std::unexpected(system_error("stat", path));
  if (!S_ISREG(info.st_mode))
    return std::unexpected(PlatformError{ErrorKind::InvalidInput, 0, std::string(kNotARegularFile),
                                         "open", path.string()});
  return std::optional<HeldFile>{std::move(file)};
}

HeldFile::~HeldFile() {
  if (file_ >= 0)
    ::close(static_cast<int>(file_));
}

// Compares device and inode together, as inode numbers are unique only within one file system. A
// link that leads to the held file counts as a match; a failed stat, such as for a missing path,
// gives false.
bool HeldFile::still_named_by(const fs::path& path) const {
  // The file stays open, so its inode cannot be handed to another file in the meantime.
  struct stat held{};
  struct stat named{};
  return ::fstat(static_cast<int>(file_), &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

std::expected<std::uint64_t, PlatformError> HeldFile::size() const {
  struct stat info{};
  if (::fstat(static_cast<int>(file_), &info) != 0)
    return std::unexpected(system_error("stat", path_));
  return static_cast<std::uint64_t>(info.st_size);
}

// Without O_EXCL or O_TRUNC an existing file is opened and closed with its content untouched.
std::expected<void, PlatformError> create_file_if_missing(const fs::path& path) {
  Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  if (file.get() < 0)
    return std::unexpected(system_error("open", path));
  return file.close(path);
}

std::expected<void, PlatformError> remove_file_if_exists(const fs::path& path) {
  if (calls().unlink(path.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(system_error("remove", path));
  return {};
}

namespace {

// 2 s and 5 ns give 2'000'000'005. The 64-bit result covers about 292 years on either side of
// 1970.
std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Link can only come out when the stat did not follow links. Anything but a regular file reports
// size 0.
EntryInfo info_of(const struct stat& st) {
  EntryKind kind = EntryKind::Other;
  if (S_ISLNK(st.st_mode))
    kind = EntryKind::Link;
  else if (S_ISDIR(st.st_mode))
    kind = EntryKind::Folder;
  else if (S_ISREG(st.st_mode))
    kind = EntryKind::File;
  return EntryInfo{.kind = kind,
                   .size = kind == EntryKind::File ? static_cast<std::uint64_t>(st.st_size) : 0,
                   .modified_ns = nanoseconds(st.st_mtim)};
}

std::expected<std::optional<EntryInfo>, PlatformError> stat_info(const fs::path& path,
                                                                 bool follow) {
  struct stat st{};
  const int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) {
    // ENOTDIR means that a part of the path above is not a folder, so the entry cannot exist
    // either. When following, a link whose target is gone also counts as missing.
    if (errno == ENOENT || errno == ENOTDIR)
      return std::optional<EntryInfo>{};
    return std::unexpected(system_error("stat", path));
  }
  return std::optional<EntryInfo>{info_of(st)};
}

// Once fdopendir has succeeded, closedir also closes the descriptor it was given, so that must not
// be closed separately.
class Dir {
 public:
  explicit Dir(DIR* dir) : dir_(dir) {}
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  ~Dir() {
    if (dir_ != nullptr)
      ::closedir(dir_);
  }
  [[nodiscard]] DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

}  // namespace

// Hands over entries in the order the system lists them, unsorted and without "." and "..". A
// false from `visit` ends the walk early and still counts as success.
std::expected<void, PlatformError> visit_folder(
    const fs::path& folder, const std::function<bool(const FolderEntry&)>& visit) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return std::unexpected(system_error("list", folder));
  const Dir dir(::fdopendir(fd));
  if (dir.get() == nullptr) {
    const int code = errno;
    ::close(fd);
    return std::unexpected(system_error("list", folder, code));
  }
  for (;;) {
    // readdir returns null both at the end and on an error and leaves errno alone at the end, so
    // only a cleared errno tells them apart.
    errno = 0;
    const dirent* item = ::readdir(dir.get());
    if (item == nullptr) {
      if (errno != 0)
        return std::unexpected(system_error("list", folder));
      return {};
    }
    const std::string_view name = item->d_name;
    if (name == "." || name == "..")
      continue;
    struct stat st{};
    if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // The entry was removed between the listing and the stat, so it is skipped as if it had
      // never been listed.
      if (errno == ENOENT)
        continue;
      return std::unexpected(system_error("stat", folder / name));
    }
    if (!visit(FolderEntry{folder / name, std::string(name), info_of(st)}))
      return {};
  }
}

// Opens `relative` one part at a time, each from the descriptor of the folder before, so a link
// below `root` stops the walk instead of leading it elsewhere; `root` itself may be a link. With
// root /r and relative a/b, where b is a link, `link` becomes /r/a/b and nothing is removed.
// Failures are not reported, they only leave `removed` lower.
OwnFolderCleanUp remove_files_in_own_folder(const fs::path& root, const fs::path& relative,
                                            const std::function<bool(std::string_view)>& pick) {
  OwnFolderCleanUp done;
  int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fs::path at = root;
  for (const fs::path& part : relative) {
    if (folder < 0)
      return done;
    at /= part;
    const int next =
        ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // A plain file in the way fails the open too, so the entry is looked at to report only real
      // links.
      struct stat st{};
      if (::fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
        done.link = at;
    }
    ::close(folder);
    // May be negative; the check at the top of the loop or the one after it then returns.
    folder = next;
  }
  if (folder < 0)
    return done;
  // The listing owns the descriptor; the removals go through it too, never through a name.
  const Dir dir(::fdopendir(folder));
  if (dir.get() == nullptr) {
    ::close(folder);
    return done;
  }
  while (const dirent* item = ::readdir(dir.get())) {
    const std::string_view name = item->d_name;
    struct stat st{};
    // `pick` comes last, so it is asked only about regular files; folders and links are left
    // alone.
    if (name == "." || name == ".." ||
        ::fstatat(folder, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        !pick(name))
      continue;
    if (::unlinkat(folder, item->d_name, 0) == 0)
      ++done.removed;
  }
  return done;
}

std::expected<std::optional<EntryInfo>, PlatformError> entry_info(const fs::path& path) {
  return stat_info(path, false);
}

std::expected<std::optional<EntryInfo>, PlatformError> target_info(const fs::path& path) {
  return stat_info(path, true);
}

// Fails with EEXIST if `to` is taken. Unlike publish_new_file it has no link fallback and leaves
// `from` in place on failure.
std::expected<void, PlatformError> move_entry(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    return std::unexpected(system_error("move", from));
  return {};
}

// Removes the content before the folder, as rmdir accepts only empty ones. entry_info does not
// follow links, so a link is removed itself and its target stays. The first failure stops the work
// with part of the tree already gone; entries that vanish meanwhile count as removed.
std::expected<void, PlatformError> remove_tree(const fs::path& path) {
  auto info = entry_info(path);
  if (!info)
    return std::unexpected(std::move(info.error()));
  if (!*info)
    return {};
  if ((*info)->kind == EntryKind::Folder) {
    auto entries = list_folder(path);
    if (!entries)
      return std::unexpected(std::move(entries.error()));
    for (const FolderEntry& entry : *entries) {
      if (auto removed = remove_tree(entry.path); !removed)
        return removed;
    }
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
      return std::unexpected(system_error("remove", path));
    return {};
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(system_error("remove", path));
  return {};
}

// Fills `out` unless the file ends first, so a short count means the end was reached: at offset 6
// of a 10-byte file, a buffer of 8 gets 4. pread leaves the shared file position alone, so reads
// do not disturb each other.
std::expected<std::size_t, PlatformError> HeldFile::read_at(std::uint64_t offset,
                                                            std::span<char> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(static_cast<int>(file_), out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return std::unexpected(system_error("read", path_));
    }
    if (got == 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Follows links, and gives nullopt for any failure, not just a missing file. The change time is
// included because a program can set the modification time back, while the system updates the
// change time itself.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0)
    return std::nullopt;
  return FileStamp{.device = static_cast<std::uint64_t>(st.st_dev),
                   .file = static_cast<std::uint64_t>(st.st_ino),
                   .size = static_cast<std::uint64_t>(st.st_size),
                   .modified_ns = nanoseconds(st.st_mtim),
                   .changed_ns = nanoseconds(st.st_ctim)};
}

// Uses the same epoch and unit as the file times above, so they can be compared. This clock can be
// set back, so it does not suit measuring durations.
std::int64_t wall_clock_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

}  // namespace kovra::platform
