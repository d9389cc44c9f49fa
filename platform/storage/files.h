#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/path_text.h"
#include "platform/os/process_ids.h"

namespace kovra::platform {

// Bytes are carried in std::string throughout the platform layer; nothing assumes they are text.

// An open file of the system: a descriptor here, a HANDLE's value on Windows; -1 is none on both.
using NativeFile = std::intptr_t;
// What the system's path calls take: bytes here, UTF-16 on Windows.
using NativePathChar = std::filesystem::path::value_type;

// The temporary file that stands beside `target` while it is replaced: the target's full path, ".",
// the process id,
// ".", the counter and ".tmp". Pure; see next_temp_file_path for the process-wide counter.
[[nodiscard]] std::filesystem::path temp_file_path(const std::filesystem::path& target,
                                                   std::uint64_t pid, std::uint64_t counter);

// Takes the next value of the process-wide counter (from 0, shared by every target) and forms the
// temporary path.
[[nodiscard]] std::filesystem::path next_temp_file_path(const std::filesystem::path& target);

// Creates the folder and every missing folder above it.
[[nodiscard]] std::expected<void, PlatformError> create_folders(
    const std::filesystem::path& folder);

// Who may use a file that write_new_file makes. Windows has no mode bits: there the file takes the
// access list of its folder, which for the data directory under the user's application data grants
// only the user, SYSTEM and administrators.
enum class FileAccess : std::uint8_t {
  Shared,     // as the system makes files: 0666 less the process's umask
  OwnerOnly,  // 0600, whatever the umask
  Program,    // 0755, whatever the umask: a program anyone may run
};

struct NewFile {
  FileAccess access = FileAccess::Shared;
};

// The one write under every file that a rename publishes: creates the file at `path` as asked,
// writes the bytes, flushes them to the disk and closes it. Only a file that this write creates:
// never one that is there, nor through a link (on Windows any reparse point) planted under the
// name, which fails as AlreadyExists; names beside the launcher's files can be guessed. On
// failure the file is gone.
[[nodiscard]] std::expected<void, PlatformError> write_new_file(const std::filesystem::path& path,
                                                                std::string_view bytes,
                                                                const NewFile& file = {});

// The steps under write_new_file, for a file that takes its bytes piece by piece (write_all):
// creates the file as write_new_file does; then either finish_new_file (flushed to the disk and
// closed; on a failure it is closed all the same) or discard_new_file.
[[nodiscard]] std::expected<NativeFile, PlatformError> open_new_file(
    const std::filesystem::path& path, const NewFile& file = {});
[[nodiscard]] std::expected<void, PlatformError> finish_new_file(NativeFile file,
                                                                 const std::filesystem::path& path);
// Closes the file, unless it is -1, and removes the path.
void discard_new_file(NativeFile file, const std::filesystem::path& path);

// A temporary file of this process beside a target (named and created as write_temp_file makes
// its file), written piece by piece as its bytes come. Removed when dropped.
class TempFile {
 public:
  [[nodiscard]] static std::expected<TempFile, PlatformError> create(
      const std::filesystem::path& target, const NewFile& file = {});
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // The bytes appended so far.
  [[nodiscard]] std::uint64_t size() const { return size_; }
  // Only before finish.
  [[nodiscard]] std::expected<void, PlatformError> append(std::string_view bytes);
  // Flushes the bytes to the disk and closes the file, which stays until the TempFile is dropped.
  [[nodiscard]] std::expected<void, PlatformError> finish();

 private:
  TempFile(NativeFile file, std::filesystem::path path) : file_(file), path_(std::move(path)) {}
  NativeFile file_;
  std::filesystem::path path_;
  std::uint64_t size_ = 0;
};

// Writes the bytes as write_new_file does into a fresh temporary file beside `target` (creating the
// target's folders); a temporary name something already has is passed over for the next one. The
// caller renames the result over the target.
[[nodiscard]] std::expected<std::filesystem::path, PlatformError> write_temp_file(
    const std::filesystem::path& target, std::string_view bytes, const NewFile& file = {});

// Replaces `target` with the bytes so that a reader, a crash or a power cut sees either the whole
// old or the whole new content: temporary file, flush to disk, rename over the target.
[[nodiscard]] std::expected<void, PlatformError> write_file_atomic(
    const std::filesystem::path& target, std::string_view bytes, const NewFile& file = {});

// Renames, replacing an existing target.
[[nodiscard]] std::expected<void, PlatformError> rename_file(const std::filesystem::path& from,
                                                             const std::filesystem::path& to);

// Renames `from` to `to` only when nothing is there: true when published, false when `to` existed
// (it is left untouched). Either way `from` is gone unless an error is returned; on an error the
// caller removes it. Falls back to link and unlink where the file system has no such rename.
[[nodiscard]] std::expected<bool, PlatformError> publish_new_file(const std::filesystem::path& from,
                                                                  const std::filesystem::path& to);

// Puts `fresh` in the place of `target` while the file that was there stays reachable under
// `kept`, a free name: here it gets that second name; on Windows it is renamed to it, which a
// running program's file allows where a replace or a delete does not. On failure the target is as
// it was and `kept` is free again; `fresh` is the caller's to remove. The caller ends the exchange
// with put_back_kept_file or drop_kept_file.
enum class KeepStep : std::uint8_t { Keep, Replace };
struct KeepFailure {
  KeepStep step = KeepStep::Keep;
  PlatformError error;
  // The old file could not be put back after a failed replace (Windows, where it had moved).
  std::optional<PlatformError> put_back;
};
[[nodiscard]] std::expected<void, KeepFailure> replace_keeping_old(
    const std::filesystem::path& fresh, const std::filesystem::path& target,
    const std::filesystem::path& kept);
// The kept file back in the place of `target`, over what is there.
[[nodiscard]] std::expected<void, PlatformError> put_back_kept_file(
    const std::filesystem::path& kept, const std::filesystem::path& target);
// The kept name removed where the system allows it: here; on Windows the old program, still
// running, cannot be deleted, and its next version removes it.
void drop_kept_file(const std::filesystem::path& kept);

// Whether a write failed because the folder or the volume refuses writes (no permission, write
// protection), as opposed to a failure of the write itself.
[[nodiscard]] bool write_refused(const PlatformError& error);

// Gives the file a second name (a hard link).
[[nodiscard]] std::expected<void, PlatformError> link_file(const std::filesystem::path& from,
                                                           const std::filesystem::path& to);
// Whether link_file failed because the file system makes no such link here (none at all, none to
// another volume, no more of them), so that a copy has to stand in.
[[nodiscard]] bool link_unsupported(const PlatformError& error);

// Flushes a folder's entries (names made, renamed or removed in it) to the disk.
[[nodiscard]] std::expected<void, PlatformError> sync_folder(const std::filesystem::path& folder);

// Reads at most max + 1 bytes: none when the file does not exist; a result of exactly max + 1 bytes
// tells the caller the file is over the limit.
[[nodiscard]] std::expected<std::optional<std::string>, PlatformError> read_file_limited(
    const std::filesystem::path& path, std::uint64_t max);

// A file kept open while it is read, so that the caller can ask afterwards whether its path still
// names that same file (false once another file was renamed over it).
class HeldFile {
 public:
  // None when the file does not exist.
  [[nodiscard]] static std::expected<std::optional<HeldFile>, PlatformError> open(
      const std::filesystem::path& path);
  // The regular file under the name itself, as open gives it: a link (on Windows any reparse
  // point) is not followed, and anything but a regular file is refused without waiting on it (the
  // open of a FIFO would wait for a writer, and a device's reads never end); each is an error whose
  // text says which (kLinkNotFollowed, kNotARegularFile), with the path.
  [[nodiscard]] static std::expected<std::optional<HeldFile>, PlatformError> open_regular(
      const std::filesystem::path& path);
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&&) = delete;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();

  // Up to `count` bytes from the offset; fewer only at the file's end.
  [[nodiscard]] std::expected<std::string, PlatformError> read_from(std::uint64_t offset,
                                                                    std::uint64_t count) const;
  // At most max + 1 bytes from the start, as read_file_limited reads them.
  [[nodiscard]] std::expected<std::string, PlatformError> read_limited(std::uint64_t max) const;
  [[nodiscard]] bool still_named_by(const std::filesystem::path& path) const;
  // The file's size now.
  [[nodiscard]] std::expected<std::uint64_t, PlatformError> size() const;
  // Up to out.size() bytes from the offset; fewer only at the file's end.
  [[nodiscard]] std::expected<std::size_t, PlatformError> read_at(std::uint64_t offset,
                                                                  std::span<char> out) const;

 private:
  HeldFile(NativeFile file, std::filesystem::path path) : file_(file), path_(std::move(path)) {}
  NativeFile file_;
  std::filesystem::path path_;
};

inline constexpr std::string_view kLinkNotFollowed = "a link, which is not followed";
inline constexpr std::string_view kNotARegularFile = "not a regular file";
// Followed by the bound and " bytes".
inline constexpr std::string_view kLargerThan = "larger than ";

// A file of the launcher's own that something else could stand in for (a record in the data
// folder): the regular file itself (HeldFile::open_regular), at most `max` bytes; none when nothing
// is there. A longer file is an error ("larger than <max> bytes", with the path), read no further.
[[nodiscard]] std::expected<std::optional<std::string>, PlatformError> read_regular_file_limited(
    const std::filesystem::path& path, std::uint64_t max);

// Whether an error of HeldFile::open_regular says that no regular file stands under the name (a
// link, a folder, a FIFO, a device), which is then left as it is.
[[nodiscard]] bool no_regular_file(const PlatformError& error);
// Whether read_regular_file_limited refused what stands under the name for what it is: no regular
// file, or a file over the bound. Other errors are the system's failures to read a file.
[[nodiscard]] bool regular_read_refused(const PlatformError& error);

// The log's words for a file that failed: "<what>: <path>: <why>", the path with the system's own
// separators, or "<what>: <why>" for an error that names no file.
[[nodiscard]] std::string file_failure_line(std::string_view what, const PlatformError& error);

// Writes the whole of `from` into a new file at `to`, as write_new_file does, a piece at a time.
[[nodiscard]] std::expected<void, PlatformError> copy_to_new_file(const HeldFile& from,
                                                                  const std::filesystem::path& to,
                                                                  const NewFile& file = {});
// The same into a fresh temporary file beside `target`, as write_temp_file makes it: its path.
[[nodiscard]] std::expected<std::filesystem::path, PlatformError> copy_to_temp_file(
    const HeldFile& from, const std::filesystem::path& target);

// Reads the whole file; none when it does not exist. Only for the launcher's own small record
// files.
[[nodiscard]] std::expected<std::optional<std::string>, PlatformError> read_file_whole(
    const std::filesystem::path& path);

// Creates the file empty when nothing of that name is there; an existing file is left as it is
// (opened for appending, never emptied).
[[nodiscard]] std::expected<void, PlatformError> create_file_if_missing(
    const std::filesystem::path& path);

// Deletes the file; a missing file counts as success.
[[nodiscard]] std::expected<void, PlatformError> remove_file_if_exists(
    const std::filesystem::path& path);

// Creates the file with the bytes only when no file of that name exists; gives false when it
// existed (and is left untouched). The bytes go to a temporary file first and are published whole,
// so a crash or a failed write never leaves a cut file under the name.
[[nodiscard]] std::expected<bool, PlatformError> create_new_file(const std::filesystem::path& path,
                                                                 std::string_view bytes);

// Removes the launcher's own temporary files (temp_file_path's names, regular files only) in the
// folder whose process is gone: a save that was killed midway leaves its temporary file behind,
// and nothing else would ever reuse or remove it. Gives how many were removed; a folder that does
// not exist has none.
std::size_t remove_stale_temp_files(const std::filesystem::path& folder);

// What a clean-up of a folder below a root met: how many files it removed, or the link on the
// folder's way (on Windows any reparse point), which it never passes.
struct OwnFolderCleanUp {
  std::size_t removed = 0;
  std::optional<std::filesystem::path> link;
  friend bool operator==(const OwnFolderCleanUp&, const OwnFolderCleanUp&) = default;
};

// remove_stale_temp_files for the folder `relative` below `root`, reached from `root` through its
// own folders only: a link on the way (the root itself aside) is named and not followed, so that
// nothing outside the root is touched. A folder that is missing, or something else than a folder on
// the way, has nothing to remove.
[[nodiscard]] OwnFolderCleanUp remove_stale_temp_files_below(const std::filesystem::path& root,
                                                             const std::filesystem::path& relative);

// The system's step under remove_stale_temp_files_below: removes the plain files of the folder that
// `pick` names, in that very folder however the names on its way change meanwhile (on Linux each
// folder is opened in the one before it, without following a link; on Windows each stays open,
// refused if it is a reparse point, so that it can be neither moved nor replaced while the files
// go). A folder that cannot be listed has nothing to remove.
[[nodiscard]] OwnFolderCleanUp remove_files_in_own_folder(
    const std::filesystem::path& root, const std::filesystem::path& relative,
    const std::function<bool(std::string_view name)>& pick);

// What a name in a folder is, seen without following it: a link (on Windows any reparse point:
// symbolic links, junctions and mount points alike) is a link, never what it leads to.
enum class EntryKind : std::uint8_t { File, Folder, Link, Other };

// Windows' file attributes (winnt.h), read alike on every system so that attributes recorded on
// Windows test the reading: a reparse point is a link, whether or not it is also a folder.
inline constexpr std::uint32_t kWindowsAttributeDirectory = 0x10;
inline constexpr std::uint32_t kWindowsAttributeReparsePoint = 0x400;
[[nodiscard]] EntryKind entry_kind_of_windows_attributes(std::uint32_t attributes);

struct EntryInfo {
  EntryKind kind = EntryKind::Other;
  std::uint64_t size = 0;        // files only
  std::int64_t modified_ns = 0;  // the last write, in wall-clock nanoseconds
  friend bool operator==(const EntryInfo&, const EntryInfo&) = default;
};

struct FolderEntry {
  std::filesystem::path path;  // the folder's path and the name
  std::string name;            // UTF-8, as path_text gives it
  EntryInfo info;
};

// Calls `visit` with each entry of the folder ("." and ".." left out) until it returns false. The
// one listing of every scan: on Windows it takes paths of any length. A folder that cannot be
// listed is an error, a missing one included (NotFound), and never reads as empty; an entry that
// disappears while the folder is listed is left out.
[[nodiscard]] std::expected<void, PlatformError> visit_folder(
    const std::filesystem::path& folder, const std::function<bool(const FolderEntry&)>& visit);

// Every entry of the folder, as visit_folder lists them.
[[nodiscard]] std::expected<std::vector<FolderEntry>, PlatformError> list_folder(
    const std::filesystem::path& folder);

// What the name itself is (a link stays a link); none when nothing is there, nor a folder on its
// way.
[[nodiscard]] std::expected<std::optional<EntryInfo>, PlatformError> entry_info(
    const std::filesystem::path& path);

// What the path leads to, links followed; none when nothing is there, a link that leads nowhere
// included.
[[nodiscard]] std::expected<std::optional<EntryInfo>, PlatformError> target_info(
    const std::filesystem::path& path);

// Whether the path leads to a regular file (links followed); false when it cannot be told.
[[nodiscard]] bool is_regular_file_at(const std::filesystem::path& path);
// Whether the path leads to a folder (links followed); false when it cannot be told.
[[nodiscard]] bool is_folder_at(const std::filesystem::path& path);

// Renames a file, folder or link (the link itself) to a name that is free: an error of kind
// AlreadyExists when something has that name.
[[nodiscard]] std::expected<void, PlatformError> move_entry(const std::filesystem::path& from,
                                                            const std::filesystem::path& to);

// Removes the file, link or folder and everything below it, never following a link: a link is
// removed as a link. Nothing there is success.
[[nodiscard]] std::expected<void, PlatformError> remove_tree(const std::filesystem::path& path);

// What tells one state of a file or folder from another without reading it: which file it is, its
// size, and when its contents and its entry last changed (nanoseconds of the wall clock). A stamp
// taken before a read and equal to a later one says the read would give the same, provided both
// times lay a few seconds before the first stamp was taken (see stamp_settled): the system keeps
// them at a coarse step, so a change made just after the stamp, within the same step as the last
// one, could leave the stamp as it was.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of what the path leads to (links followed); none when there is nothing to look at.
[[nodiscard]] std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// The system's real clock in the stamps' unit. It is not a WallClock on purpose: it is only ever
// compared with the times of stamps, which the file system takes from the real clock, so a test's
// clock set by hand must never stand in for it (a stamp would look settled, or never settle).
[[nodiscard]] std::int64_t wall_clock_ns();

// Whether both times of a stamp taken at `taken_ns` lie far enough before it (wider than any file
// system's step, two seconds on FAT, and the lag of the kernel's clock).
[[nodiscard]] bool stamp_settled(const FileStamp& stamp, std::int64_t taken_ns);

// The process id and counter of a temporary file's name ("<target>.<pid>.<counter>.tmp"), none
// for any other name.
struct TempFileName {
  std::uint64_t pid = 0;
  std::uint64_t counter = 0;
  friend bool operator==(const TempFileName&, const TempFileName&) = default;
};
[[nodiscard]] std::optional<TempFileName> parse_temp_file_name(std::string_view name);

// The system calls under the file operations. Tests replace them to make one step fail or to stop
// the process between two steps; the launcher never changes them. Each gives 0, or -1 with the
// reason in errno (on Windows in GetLastError); `write` gives the count of bytes written instead
// of 0.
struct FileCalls {
  using Path = const NativePathChar*;
  std::function<int(NativeFile)> sync;    // a file or a folder
  std::function<int(Path, Path)> rename;  // replacing the target
  std::function<int(Path, Path)>
      rename_noreplace;  // -1 with EEXIST (or ERROR_ALREADY_EXISTS) when taken
  std::function<int(Path, Path)> link;
  std::function<int(Path)> unlink;
  // Writes at most the count given (a count within what one call of the system takes).
  std::function<std::int64_t(NativeFile, const char*, std::size_t)> write;
};

[[nodiscard]] FileCalls system_file_calls();

// The calls in force: the system's unless a ScopedFileCalls put others in place.
[[nodiscard]] const FileCalls& file_calls();

// Puts other calls in place until destroyed. Not for use while another thread writes files.
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(FileCalls calls);
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;
  ~ScopedFileCalls();

 private:
  FileCalls previous_;
};

// Writes all bytes to an open file, repeating interrupted writes; zero bytes written is "write
// zero".
[[nodiscard]] std::expected<void, PlatformError> write_all(NativeFile file, std::string_view bytes);

}  // namespace kovra::platform
