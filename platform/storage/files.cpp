#include "platform/storage/files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "core/encoding/decimal.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

std::atomic<std::uint64_t> g_temp_counter{0};

// Named apart from the system files' own calls(), which a batch of files compiled as one sees too.
FileCalls& installed_calls() {
  static FileCalls current = system_file_calls();
  return current;
}

std::optional<std::uint64_t> decimal(std::string_view digits) {
  return core::parse_digits_up_to(digits, UINT64_MAX);
}

}  // namespace

const FileCalls& file_calls() {
  return installed_calls();
}

ScopedFileCalls::ScopedFileCalls(FileCalls replacement) : previous_(std::move(installed_calls())) {
  installed_calls() = std::move(replacement);
}

ScopedFileCalls::~ScopedFileCalls() {
  installed_calls() = std::move(previous_);
}

fs::path temp_file_path(const fs::path& target, std::uint64_t pid, std::uint64_t counter) {
  fs::path out = target;
  // One format call, not a chain of string operator+: g++ 12 at -O3 reports a false overlap
  // (-Wrestrict) inside the chain.
  out += fmt::format(".{}.{}.tmp", pid, counter);
  return out;
}

fs::path next_temp_file_path(const fs::path& target) {
  const std::uint64_t counter = g_temp_counter.fetch_add(1, std::memory_order_relaxed);
  return temp_file_path(target, this_process_id(), counter);
}

std::optional<TempFileName> parse_temp_file_name(std::string_view name) {
  if (!name.ends_with(".tmp"))
    return std::nullopt;
  name.remove_suffix(4);
  const auto counter_dot = name.rfind('.');
  if (counter_dot == std::string_view::npos)
    return std::nullopt;
  const auto counter = decimal(name.substr(counter_dot + 1));
  name = name.substr(0, counter_dot);
  const auto pid_dot = name.rfind('.');
  // The target's own name must stand before the pid.
  if (pid_dot == std::string_view::npos || pid_dot == 0)
    return std::nullopt;
  const auto pid = decimal(name.substr(pid_dot + 1));
  if (!pid || !counter)
    return std::nullopt;
  return TempFileName{*pid, *counter};
}

namespace {

// Only a process known to have ended: one that cannot be looked at (another user's) may still
// write its file, and an id that a new process took since counts as alive, so its files wait for
// a later start.
bool process_is_gone(std::uint64_t pid) {
  // Pid 0 is no process a launcher runs as, and a value beyond 32 bits is no pid.
  if (pid == 0 || pid > UINT32_MAX || pid == this_process_id())
    return false;
  const auto ended = process_ended(pid, std::chrono::milliseconds(0));
  return ended && *ended;
}

}  // namespace

std::size_t remove_stale_temp_files(const fs::path& folder) {
  return remove_stale_temp_files_below(folder, {}).removed;
}

OwnFolderCleanUp remove_stale_temp_files_below(const fs::path& root, const fs::path& relative) {
  // Only plain files: a folder or a link of such a name is not one of ours.
  return remove_files_in_own_folder(root, relative, [](std::string_view entry) {
    const auto name = parse_temp_file_name(entry);
    return name && process_is_gone(name->pid);
  });
}

std::expected<std::vector<FolderEntry>, PlatformError> list_folder(const fs::path& folder) {
  std::vector<FolderEntry> entries;
  auto listed = visit_folder(folder, [&](const FolderEntry& entry) {
    entries.push_back(entry);
    return true;
  });
  if (!listed)
    return std::unexpected(std::move(listed.error()));
  return entries;
}

EntryKind entry_kind_of_windows_attributes(std::uint32_t attributes) {
  if ((attributes & kWindowsAttributeReparsePoint) != 0)
    return EntryKind::Link;
  if ((attributes & kWindowsAttributeDirectory) != 0)
    return EntryKind::Folder;
  return EntryKind::File;
}

bool is_regular_file_at(const fs::path& path) {
  const auto info = target_info(path);
  return info && *info && (*info)->kind == EntryKind::File;
}

bool is_folder_at(const fs::path& path) {
  const auto info = target_info(path);
  return info && *info && (*info)->kind == EntryKind::Folder;
}

namespace {

struct OpenedTemp {
  NativeFile file = -1;
  fs::path path;
};

// A new temporary file beside `target`, its folders made. Names are guessable, so one that
// something already has is passed over for the next.
std::expected<OpenedTemp, PlatformError> open_temp_file(const fs::path& target,
                                                        const NewFile& file) {
  if (!target.has_filename() || target == target.root_path())
    return std::unexpected(PlatformError::other("no parent"));
  if (auto made = create_folders(target.parent_path()); !made)
    return std::unexpected(made.error());
  // Bounded, so that a folder that answers every name as taken cannot hold the save forever.
  constexpr int kNamesTried = 1000;
  std::expected<NativeFile, PlatformError> opened;
  for (int tried = 0; tried < kNamesTried; ++tried) {
    fs::path temp = next_temp_file_path(target);
    opened = open_new_file(temp, file);
    if (opened)
      return OpenedTemp{*opened, std::move(temp)};
    if (opened.error().kind != ErrorKind::AlreadyExists)
      break;
  }
  return std::unexpected(std::move(opened.error()));
}

// Writes the bytes into the new file and finishes it; on a failure the file is gone.
std::expected<void, PlatformError> fill_new_file(NativeFile file, const fs::path& path,
                                                 std::string_view bytes) {
  auto written = write_all(file, bytes);
  if (!written) {
    if (written.error().os_code != 0)
      written.error().path = path_text(path);
    discard_new_file(file, path);
    return written;
  }
  if (auto finished = finish_new_file(file, path); !finished) {
    discard_new_file(-1, path);
    return finished;
  }
  return {};
}

}  // namespace

std::expected<void, PlatformError> write_new_file(const fs::path& path, std::string_view bytes,
                                                  const NewFile& file) {
  auto opened = open_new_file(path, file);
  if (!opened)
    return std::unexpected(std::move(opened.error()));
  return fill_new_file(*opened, path, bytes);
}

std::expected<fs::path, PlatformError> write_temp_file(const fs::path& target,
                                                       std::string_view bytes,
                                                       const NewFile& file) {
  auto temp = open_temp_file(target, file);
  if (!temp)
    return std::unexpected(std::move(temp.error()));
  if (auto written = fill_new_file(temp->file, temp->path, bytes); !written)
    return std::unexpected(std::move(written.error()));
  return std::move(temp->path);
}

std::expected<TempFile, PlatformError> TempFile::create(const fs::path& target,
                                                        const NewFile& file) {
  auto temp = open_temp_file(target, file);
  if (!temp)
    return std::unexpected(std::move(temp.error()));
  return TempFile(temp->file, std::move(temp->path));
}

TempFile::TempFile(TempFile&& other) noexcept
    : file_(std::exchange(other.file_, -1)),
      path_(std::exchange(other.path_, {})),
      size_(other.size_) {}

TempFile::~TempFile() {
  if (!path_.empty())
    discard_new_file(file_, path_);
}

std::expected<void, PlatformError> TempFile::append(std::string_view bytes) {
  if (file_ == -1)
    return std::unexpected(PlatformError::other("the file is closed"));
  auto written = write_all(file_, bytes);
  if (!written) {
    if (written.error().os_code != 0)
      written.error().path = path_text(path_);
    return written;
  }
  size_ += bytes.size();
  return {};
}

std::expected<void, PlatformError> TempFile::finish() {
  if (file_ == -1)
    return std::unexpected(PlatformError::other("the file is closed"));
  return finish_new_file(std::exchange(file_, -1), path_);
}

HeldFile::HeldFile(HeldFile&& other) noexcept
    : file_(std::exchange(other.file_, -1)), path_(std::move(other.path_)) {}

std::expected<std::string, PlatformError> HeldFile::read_from(std::uint64_t offset,
                                                              std::uint64_t count) const {
  std::string out;
  std::string buffer(std::size_t{64} * 1024, '\0');
  while (out.size() < count) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count - out.size()));
    auto got = read_at(offset + out.size(), std::span(buffer).first(want));
    if (!got)
      return std::unexpected(std::move(got.error()));
    if (*got == 0)
      break;
    out.append(buffer, 0, *got);
  }
  return out;
}

std::expected<std::string, PlatformError> HeldFile::read_limited(std::uint64_t max) const {
  return read_from(0, max == UINT64_MAX ? max : max + 1);
}

namespace {

// At most max + 1 bytes of the file that an open found, as read_file_limited reads them; none when
// it found nothing.
std::expected<std::optional<std::string>, PlatformError> read_opened(
    std::expected<std::optional<HeldFile>, PlatformError> opened, std::uint64_t max) {
  if (!opened)
    return std::unexpected(std::move(opened.error()));
  if (!*opened)
    return std::optional<std::string>{};
  auto bytes = (*opened)->read_limited(max);
  if (!bytes)
    return std::unexpected(std::move(bytes.error()));
  return std::optional<std::string>{std::move(*bytes)};
}

}  // namespace

std::expected<std::optional<std::string>, PlatformError> read_file_limited(const fs::path& path,
                                                                           std::uint64_t max) {
  return read_opened(HeldFile::open(path), max);
}

std::expected<std::optional<std::string>, PlatformError> read_regular_file_limited(
    const fs::path& path, std::uint64_t max) {
  auto bytes = read_opened(HeldFile::open_regular(path), max);
  if (bytes && *bytes && (*bytes)->size() > max)
    return std::unexpected(PlatformError{ErrorKind::InvalidInput, 0,
                                         fmt::format("{}{} bytes", kLargerThan, max), "read",
                                         path_text(path)});
  return bytes;
}

bool no_regular_file(const PlatformError& error) {
  return error.os_code == 0 && error.kind == ErrorKind::InvalidInput &&
         (error.text == kLinkNotFollowed || error.text == kNotARegularFile);
}

bool regular_read_refused(const PlatformError& error) {
  return no_regular_file(error) || (error.os_code == 0 && error.kind == ErrorKind::InvalidInput &&
                                    error.text.starts_with(kLargerThan));
}

std::string file_failure_line(std::string_view what, const PlatformError& error) {
  if (error.path.empty())
    return fmt::format("{}: {}", what, error.text);
  auto file = text_path(error.path);
  return fmt::format("{}: {}: {}", what, path_text(file.make_preferred()), error.text);
}

std::expected<std::optional<std::string>, PlatformError> read_file_whole(const fs::path& path) {
  return read_file_limited(path, UINT64_MAX);
}

namespace {

// Writes the whole of `from` into the new file `opened` at `to` and finishes it; on a failure the
// file is gone.
std::expected<void, PlatformError> copy_into_new_file(const HeldFile& from, NativeFile opened,
                                                      const fs::path& to) {
  std::string buffer(std::size_t{64} * 1024, '\0');
  std::uint64_t offset = 0;
  for (;;) {
    auto got = from.read_at(offset, buffer);
    if (!got) {
      discard_new_file(opened, to);
      return std::unexpected(std::move(got.error()));
    }
    if (*got == 0)
      break;
    if (auto written = write_all(opened, std::string_view(buffer).substr(0, *got)); !written) {
      if (written.error().os_code != 0)
        written.error().path = path_text(to);
      discard_new_file(opened, to);
      return written;
    }
    offset += *got;
  }
  return fill_new_file(opened, to, {});
}

}  // namespace

std::expected<void, PlatformError> copy_to_new_file(const HeldFile& from, const fs::path& to,
                                                    const NewFile& file) {
  auto opened = open_new_file(to, file);
  if (!opened)
    return std::unexpected(std::move(opened.error()));
  return copy_into_new_file(from, *opened, to);
}

std::expected<fs::path, PlatformError> copy_to_temp_file(const HeldFile& from,
                                                         const fs::path& target) {
  auto temp = open_temp_file(target, {});
  if (!temp)
    return std::unexpected(std::move(temp.error()));
  if (auto copied = copy_into_new_file(from, temp->file, temp->path); !copied)
    return std::unexpected(std::move(copied.error()));
  return std::move(temp->path);
}

std::expected<void, PlatformError> write_file_atomic(const fs::path& target, std::string_view bytes,
                                                     const NewFile& file) {
  auto temp = write_temp_file(target, bytes, file);
  if (!temp)
    return std::unexpected(temp.error());
  if (auto renamed = rename_file(*temp, target); !renamed) {
    (void)remove_file_if_exists(*temp);
    return renamed;
  }
  return {};
}

std::expected<void, PlatformError> put_back_kept_file(const fs::path& kept,
                                                      const fs::path& target) {
  auto moved = rename_file(kept, target);
  // Here the kept name may still be a second name of the file in the target's place, which a
  // rename between two names of one file leaves as they are.
  if (moved)
    drop_kept_file(kept);
  return moved;
}

std::expected<bool, PlatformError> create_new_file(const fs::path& path, std::string_view bytes) {
  auto temp = write_temp_file(path, bytes);
  if (!temp)
    return std::unexpected(temp.error());
  return publish_new_file(*temp, path);
}

bool stamp_settled(const FileStamp& stamp, std::int64_t taken_ns) {
  constexpr std::int64_t kStepNs = 3'000'000'000;
  return stamp.modified_ns < taken_ns - kStepNs && stamp.changed_ns < taken_ns - kStepNs;
}

}  // namespace kovra::platform
