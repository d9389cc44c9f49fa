#include "platform/storage/files_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/base/error_win32.h"
#include "platform/base/win32/utf16.h"
#include "platform/os/windows_calls.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace win32 {

PlatformError error_of(DWORD code, std::string_view operation, const fs::path& path) {
  return win32_error(code, operation, path_text(path));
}

bool is_missing(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

std::expected<void, PlatformError> close_file(Handle& file, const fs::path& path) {
  if (!file.close_checked())
    return std::unexpected(error_of(::GetLastError(), "close", path));
  return {};
}

std::wstring long_form(const fs::path& path) {
  const std::wstring& text = path.native();
  if (text.empty() || text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\"))
    return text;
  const DWORD needed = ::GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  if (needed == 0)
    return text;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed)
    return text;
  full.resize(length);
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\"))
    return full;
  if (full.starts_with(L"\\\\"))
    return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
    return L"\\\\?\\" + full;
  return full;
}

Handle open_file(const fs::path& path, DWORD access, DWORD creation, DWORD flags) {
  return Handle(
      ::CreateFileW(long_form(path).c_str(), access, kShareAll, nullptr, creation, flags, nullptr));
}

std::expected<std::string, PlatformError> read_handle(HANDLE handle, const fs::path& path,
                                                      std::optional<std::uint64_t> cap) {
  std::string out;
  char buffer[65536];
  while (!cap || out.size() < *cap) {
    std::uint64_t want = sizeof buffer;
    if (cap)
      want = std::min<std::uint64_t>(want, *cap - out.size());
    DWORD got = 0;
    if (!::ReadFile(handle, buffer, static_cast<DWORD>(want), &got, nullptr))
      return std::unexpected(error_of(::GetLastError(), "read", path));
    if (got == 0)
      break;
    out.append(buffer, got);
  }
  return out;
}

}  // namespace win32

namespace {

using win32::error_of;

const FileCalls& calls() {
  return file_calls();
}

PlatformError last_error(std::string_view operation, const fs::path& path) {
  return error_of(::GetLastError(), operation, path);
}

// The Windows 10 class; mingw-w64's headers hide it behind a version no _WIN32_WINNT reaches.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The parameters built apart (windows_calls.h) follow the system's own numbers and layout.
static_assert(kFileRenameFlagReplaceIfExists == FILE_RENAME_FLAG_REPLACE_IF_EXISTS);
static_assert(kFileRenameFlagPosixSemantics == FILE_RENAME_FLAG_POSIX_SEMANTICS);
static_assert(kMoveFileReplaceExisting == MOVEFILE_REPLACE_EXISTING);
static_assert(kMoveFileWriteThrough == MOVEFILE_WRITE_THROUGH);
static_assert(offsetof(FILE_RENAME_INFO, Flags) == RenameInfoLayout::kFlags);
static_assert(offsetof(FILE_RENAME_INFO, RootDirectory) == RenameInfoLayout::kRootDirectory);
static_assert(offsetof(FILE_RENAME_INFO, FileNameLength) == RenameInfoLayout::kFileNameLength);
static_assert(offsetof(FILE_RENAME_INFO, FileName) == RenameInfoLayout::kFileName);
static_assert(sizeof(wchar_t) == sizeof(char16_t));
static_assert(kWindowsAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY);
static_assert(kWindowsAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT);

// Sets the calls' failure report: -1 with the reason in GetLastError.
int result_of(BOOL done) {
  return done ? 0 : -1;
}

// Renames replacing the target. The POSIX form replaces a target that readers hold open (they
// keep the old file); the classic rename refuses while any handle to the target is open, so it
// only stands in where the file system or the system lacks the POSIX form.
int rename_replacing(const wchar_t* from, const wchar_t* to) {
  const std::wstring target = win32::long_form(fs::path(to));
  // The link itself is renamed, never what it leads to, as rename(2) does.
  const Handle source(
      ::CreateFileW(from, DELETE | SYNCHRONIZE, win32::kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!source.valid())
    return -1;
  const ReplacingRename rename = replacing_rename(std::u16string(target.begin(), target.end()));
  if (::SetFileInformationByHandle(source.get(), kFileRenameInfoEx,
                                   const_cast<std::uint64_t*>(rename.info.data()),
                                   static_cast<DWORD>(rename.info_bytes)))
    return 0;
  const DWORD code = ::GetLastError();
  if (code != ERROR_INVALID_PARAMETER && code != ERROR_NOT_SUPPORTED &&
      code != ERROR_INVALID_FUNCTION) {
    ::SetLastError(code);
    return -1;
  }
  return result_of(::MoveFileExW(from, to, rename.fallback_flags));
}

std::int64_t unix_nanoseconds(std::int64_t windows_ticks) {
  // 100 ns ticks since 1601-01-01.
  constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;
  return (windows_ticks - kUnixEpochTicks) * 100;
}

Handle open_attributes(const fs::path& path) {
  // Folders open too; links are followed to what they lead to.
  return win32::open_file(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

}  // namespace

FileCalls system_file_calls() {
  return FileCalls{
      [](NativeFile file) { return result_of(::FlushFileBuffers(win32::handle_of(file))); },
      rename_replacing,
      [](const wchar_t* from, const wchar_t* to) {
        return result_of(::MoveFileExW(from, to, free_name_move_flags()));
      },
      [](const wchar_t* from, const wchar_t* to) {
        return result_of(::CreateHardLinkW(to, from, nullptr));
      },
      [](const wchar_t* path) { return result_of(::DeleteFileW(path)); },
      [](NativeFile file, const char* bytes, std::size_t count) -> std::int64_t {
        DWORD wrote = 0;
        if (!::WriteFile(win32::handle_of(file), bytes, static_cast<DWORD>(count), &wrote, nullptr))
          return -1;
        return wrote;
      },
  };
}

std::expected<void, PlatformError> write_all(NativeFile file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a DWORD count.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    const std::int64_t wrote = calls().write(file, bytes.data(), chunk);
    if (wrote < 0)
      return std::unexpected(error_of(::GetLastError(), "write", {}));
    if (wrote == 0)
      return std::unexpected(PlatformError::write_zero());
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return {};
}

std::expected<NativeFile, PlatformError> open_new_file(const fs::path& path, const NewFile&) {
  // The access list comes from the folder (files.h). CREATE_NEW never opens what is there; without
  // FILE_FLAG_OPEN_REPARSE_POINT a link at the name would be followed and its target created.
  Handle file = win32::open_file(path, GENERIC_WRITE, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (!file.valid())
    return std::unexpected(last_error("create", path));
  return reinterpret_cast<NativeFile>(file.release());
}

std::expected<void, PlatformError> finish_new_file(NativeFile native, const fs::path& path) {
  Handle file(win32::handle_of(native));
  // The data must be on the disk before a rename publishes it; otherwise a power cut can leave
  // the target renamed but empty.
  if (calls().sync(native) != 0)
    return std::unexpected(last_error("flush", path));
  return win32::close_file(file, path);
}

void discard_new_file(NativeFile native, const fs::path& path) {
  if (native != -1)
    ::CloseHandle(win32::handle_of(native));
  ::DeleteFileW(win32::long_form(path).c_str());
}

std::expected<void, PlatformError> rename_file(const fs::path& from, const fs::path& to) {
  if (calls().rename(win32::long_form(from).c_str(), win32::long_form(to).c_str()) != 0)
    return std::unexpected(last_error("rename", to));
  return {};
}

std::expected<bool, PlatformError> publish_new_file(const fs::path& from, const fs::path& to) {
  // The no-replace rename exists on every file system here, so no link stands in for it.
  const std::wstring source = win32::long_form(from);
  if (calls().rename_noreplace(source.c_str(), win32::long_form(to).c_str()) == 0)
    return true;
  const DWORD code = ::GetLastError();
  (void)calls().unlink(source.c_str());
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
    return false;
  return std::unexpected(error_of(code, "publish", to));
}

std::expected<void, KeepFailure> replace_keeping_old(const fs::path& fresh, const fs::path& target,
                                                     const fs::path& kept) {
  // A running program's file can be renamed but neither replaced nor given a second name that
  // outlives it: the old file moves aside, and the new one takes its free place.
  const std::wstring target_name = win32::long_form(target);
  const std::wstring kept_name = win32::long_form(kept);
  if (calls().rename_noreplace(target_name.c_str(), kept_name.c_str()) != 0)
    return std::unexpected(KeepFailure{KeepStep::Keep, last_error("rename", kept), std::nullopt});
  if (calls().rename_noreplace(win32::long_form(fresh).c_str(), target_name.c_str()) != 0) {
    KeepFailure failure{KeepStep::Replace, last_error("rename", target), std::nullopt};
    if (auto put_back = put_back_kept_file(kept, target); !put_back)
      failure.put_back = std::move(put_back.error());
    return std::unexpected(std::move(failure));
  }
  return {};
}

void drop_kept_file(const fs::path&) {
  // The old program still runs from it; the new version removes it once this process has ended.
}

bool write_refused(const PlatformError& error) {
  const auto code = static_cast<DWORD>(error.os_code);
  return code == ERROR_ACCESS_DENIED || code == ERROR_WRITE_PROTECT;
}

std::expected<void, PlatformError> link_file(const fs::path& from, const fs::path& to) {
  if (calls().link(win32::long_form(from).c_str(), win32::long_form(to).c_str()) != 0)
    return std::unexpected(last_error("link", to));
  return {};
}

bool link_unsupported(const PlatformError& error) {
  switch (static_cast<DWORD>(error.os_code)) {
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_INVALID_FUNCTION:  // FAT and exFAT
    case ERROR_NOT_SUPPORTED:
    case ERROR_TOO_MANY_LINKS:
      return true;
    default:
      return false;
  }
}

std::expected<void, PlatformError> sync_folder(const fs::path&) {
  // Nothing to do: NTFS journals a rename before the call returns, and a folder cannot be opened
  // for flushing without backup rights.
  return {};
}

namespace {

// Whether a file stands where a folder of the path belongs: the system then answers "path not
// found" as for a path that is missing, though the file is not missing but cannot be reached (where
// a read on Linux fails with "Not a directory").
bool file_on_the_way(const fs::path& path) {
  for (fs::path at = path.parent_path(); !at.empty() && at != at.root_path();
       at = at.parent_path()) {
    const DWORD attributes = ::GetFileAttributesW(win32::long_form(at).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (!win32::is_missing(::GetLastError()))
      return false;
  }
  return false;
}

}  // namespace

std::expected<std::optional<HeldFile>, PlatformError> HeldFile::open(const fs::path& path) {
  Handle file = win32::open_file(path, GENERIC_READ, OPEN_EXISTING);
  if (!file.valid()) {
    const DWORD code = ::GetLastError();
    if (win32::is_missing(code) && !file_on_the_way(path))
      return std::optional<HeldFile>{};
    return std::unexpected(error_of(code, "open", path));
  }
  return std::optional<HeldFile>{HeldFile(reinterpret_cast<NativeFile>(file.release()), path)};
}

std::expected<std::optional<HeldFile>, PlatformError> HeldFile::open_regular(const fs::path& path) {
  // The name itself, never what a link or junction leads to; a folder opens too, to be told apart.
  Handle file = win32::open_file(path, GENERIC_READ, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
  if (!file.valid()) {
    const DWORD code = ::GetLastError();
    if (win32::is_missing(code) && !file_on_the_way(path))
      return std::optional<HeldFile>{};
    return std::unexpected(error_of(code, "open", path));
  }
  BY_HANDLE_FILE_INFORMATION opened{};
  if (!::GetFileInformationByHandle(file.get(), &opened))
    return std::unexpected(last_error("stat", path));
  const auto refused = [&path](std::string_view text) {
    return std::unexpected(
        PlatformError{ErrorKind::InvalidInput, 0, std::string(text), "open", path_text(path)});
  };
  const EntryKind kind = entry_kind_of_windows_attributes(opened.dwFileAttributes);
  if (kind == EntryKind::Link)
    return refused(kLinkNotFollowed);
  if (kind != EntryKind::File || ::GetFileType(file.get()) != FILE_TYPE_DISK)
    return refused(kNotARegularFile);
  return std::optional<HeldFile>{HeldFile(reinterpret_cast<NativeFile>(file.release()), path)};
}

HeldFile::~HeldFile() {
  if (file_ != -1)
    ::CloseHandle(win32::handle_of(file_));
}

bool HeldFile::still_named_by(const fs::path& path) const {
  // The file stays open, so its index cannot be handed to another file in the meantime.
  const Handle named = open_attributes(path);
  BY_HANDLE_FILE_INFORMATION held_info{};
  BY_HANDLE_FILE_INFORMATION named_info{};
  return named.valid() && ::GetFileInformationByHandle(win32::handle_of(file_), &held_info) &&
         ::GetFileInformationByHandle(named.get(), &named_info) &&
         held_info.dwVolumeSerialNumber == named_info.dwVolumeSerialNumber &&
         held_info.nFileIndexHigh == named_info.nFileIndexHigh &&
         held_info.nFileIndexLow == named_info.nFileIndexLow;
}

std::expected<std::uint64_t, PlatformError> HeldFile::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(win32::handle_of(file_), &size))
    return std::unexpected(last_error("stat", path_));
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::expected<void, PlatformError> create_file_if_missing(const fs::path& path) {
  Handle file = win32::open_file(path, FILE_APPEND_DATA, OPEN_ALWAYS);
  if (!file.valid())
    return std::unexpected(error_of(::GetLastError(), "open", path));
  return win32::close_file(file, path);
}

std::expected<void, PlatformError> remove_file_if_exists(const fs::path& path) {
  if (calls().unlink(win32::long_form(path).c_str()) != 0) {
    const DWORD code = ::GetLastError();
    if (!win32::is_missing(code))
      return std::unexpected(error_of(code, "remove", path));
  }
  return {};
}

namespace {

std::int64_t nanoseconds_of(const FILETIME& time) {
  return unix_nanoseconds(
      static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime));
}

std::uint64_t size_of(DWORD high, DWORD low) {
  return (std::uint64_t{high} << 32) | low;
}

EntryInfo info_of(DWORD attributes, DWORD size_high, DWORD size_low, const FILETIME& written) {
  const EntryKind kind = entry_kind_of_windows_attributes(attributes);
  return EntryInfo{.kind = kind,
                   .size = kind == EntryKind::File ? size_of(size_high, size_low) : 0,
                   .modified_ns = nanoseconds_of(written)};
}

struct CloseFind {
  void operator()(HANDLE find) const { ::FindClose(find); }
};

// Where the folders of a full path in its long form start: after "\\?\C:\" or after
// "\\?\UNC\host\share\".
std::size_t root_length(std::wstring_view full) {
  constexpr std::wstring_view kShare = L"\\\\?\\UNC\\";
  if (!full.starts_with(kShare))
    return std::min<std::size_t>(full.size(), 7);
  const std::size_t host_end = full.find(L'\\', kShare.size());
  if (host_end == std::wstring_view::npos)
    return full.size();
  const std::size_t share_end = full.find(L'\\', host_end + 1);
  return share_end == std::wstring_view::npos ? full.size() : share_end + 1;
}

}  // namespace

std::expected<void, PlatformError> create_folders(const fs::path& folder) {
  if (folder.empty())
    return {};
  std::wstring at = win32::long_form(folder);
  const std::size_t root = root_length(at);
  while (at.size() > root && at.back() == L'\\')
    at.pop_back();
  // From the folder up to the first that is there; they are then made from the top down.
  std::vector<std::wstring> missing;
  for (;;) {
    if (::GetFileAttributesW(at.c_str()) != INVALID_FILE_ATTRIBUTES)
      break;
    const DWORD code = ::GetLastError();
    if (!win32::is_missing(code))
      return std::unexpected(error_of(code, "create folder", folder));
    missing.push_back(at);
    const std::size_t cut = at.rfind(L'\\');
    if (cut == std::wstring::npos || cut < root)
      break;
    at.resize(cut);
  }
  if (missing.empty()) {
    const DWORD attributes = ::GetFileAttributesW(at.c_str());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return {};
    return std::unexpected(error_of(ERROR_ALREADY_EXISTS, "create folder", folder));
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::CreateDirectoryW(it->c_str(), nullptr))
      continue;
    const DWORD code = ::GetLastError();
    // Made by someone else meanwhile.
    const DWORD attributes = ::GetFileAttributesW(it->c_str());
    if (code == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      continue;
    return std::unexpected(error_of(code, "create folder", folder));
  }
  return {};
}

// The system's own listing rather than the C++ library's: mingw-w64's runtime behind it cannot
// take a path of MAX_PATH characters or more, and lists some other folder instead.
std::expected<void, PlatformError> visit_folder(
    const fs::path& folder, const std::function<bool(const FolderEntry&)>& visit) {
  std::wstring pattern = win32::long_form(folder);
  if (!pattern.ends_with(L'\\'))
    pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data{};
  const HANDLE first =
      ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
  if (first == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A drive's root has no "." and "..": empty, it gives no first entry at all.
    if (code == ERROR_FILE_NOT_FOUND) {
      const auto info = entry_info(folder);
      if (info && *info && (*info)->kind == EntryKind::Folder)
        return {};
    }
    return std::unexpected(error_of(code, "list", folder));
  }
  const std::unique_ptr<void, CloseFind> find(first);
  do {
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..")
      continue;
    const FolderEntry entry{folder / fs::path(name), to_utf8(name),
                            info_of(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow,
                                    data.ftLastWriteTime)};
    if (!visit(entry))
      return {};
  } while (::FindNextFileW(find.get(), &data));
  const DWORD code = ::GetLastError();
  if (code != ERROR_NO_MORE_FILES)
    return std::unexpected(error_of(code, "list", folder));
  return {};
}

OwnFolderCleanUp remove_files_in_own_folder(const fs::path& root, const fs::path& relative,
                                            const std::function<bool(std::string_view)>& pick) {
  OwnFolderCleanUp done;
  // Each folder on the way stays open, its deletion not shared, so that none can be moved away or
  // replaced (by a junction, say) while the files go. The name is looked at, and then what was
  // opened: a reparse point itself is opened, never what it leads to, so one put in the folder's
  // place between the two is seen as well.
  std::vector<Handle> held;
  fs::path at = root;
  for (const fs::path& part : relative) {
    at /= part;
    const auto named = entry_info(at);
    if (!named || !*named || (*named)->kind != EntryKind::Folder) {
      if (named && *named && (*named)->kind == EntryKind::Link)
        done.link = at;
      return done;
    }
    Handle folder(::CreateFileW(win32::long_form(at).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!folder.valid() || !::GetFileInformationByHandle(folder.get(), &opened))
      return done;
    const EntryKind kind = entry_kind_of_windows_attributes(opened.dwFileAttributes);
    if (kind == EntryKind::Link)
      done.link = at;
    if (kind != EntryKind::Folder)
      return done;
    held.push_back(std::move(folder));
  }
  (void)visit_folder(at, [&](const FolderEntry& entry) {
    if (entry.info.kind == EntryKind::File && pick(entry.name) && remove_file_if_exists(entry.path))
      ++done.removed;
    return true;
  });
  return done;
}

std::expected<std::optional<EntryInfo>, PlatformError> entry_info(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(win32::long_form(path).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD code = ::GetLastError();
    if (win32::is_missing(code))
      return std::optional<EntryInfo>{};
    return std::unexpected(error_of(code, "stat", path));
  }
  return std::optional<EntryInfo>{
      info_of(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime)};
}

std::expected<std::optional<EntryInfo>, PlatformError> target_info(const fs::path& path) {
  const Handle file = open_attributes(path);
  if (!file.valid()) {
    const DWORD code = ::GetLastError();
    if (win32::is_missing(code))
      return std::optional<EntryInfo>{};
    return std::unexpected(error_of(code, "stat", path));
  }
  BY_HANDLE_FILE_INFORMATION data{};
  if (!::GetFileInformationByHandle(file.get(), &data))
    return std::unexpected(last_error("stat", path));
  // Where the links led: a folder, a file, or a device that is neither.
  EntryKind kind =
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder : EntryKind::File;
  if (kind == EntryKind::File && ::GetFileType(file.get()) != FILE_TYPE_DISK)
    kind = EntryKind::Other;
  return std::optional<EntryInfo>{EntryInfo{
      .kind = kind,
      .size = kind == EntryKind::File ? size_of(data.nFileSizeHigh, data.nFileSizeLow) : 0,
      .modified_ns = nanoseconds_of(data.ftLastWriteTime)}};
}

std::expected<void, PlatformError> move_entry(const fs::path& from, const fs::path& to) {
  // Without the replace flag the move fails on a taken name; a link is moved as the link.
  if (!::MoveFileExW(win32::long_form(from).c_str(), win32::long_form(to).c_str(),
                     free_name_move_flags()))
    return std::unexpected(last_error("move", from));
  return {};
}

std::expected<void, PlatformError> remove_tree(const fs::path& path) {
  const std::wstring name = win32::long_form(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    if (win32::is_missing(code))
      return {};
    return std::unexpected(error_of(code, "remove", path));
  }
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // A link to a folder (a junction among them) is removed as a folder, without its contents.
  if (folder && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    auto entries = list_folder(path);
    if (!entries)
      return std::unexpected(std::move(entries.error()));
    for (const FolderEntry& entry : *entries) {
      if (auto removed = remove_tree(entry.path); !removed)
        return removed;
    }
  }
  const BOOL removed = folder ? ::RemoveDirectoryW(name.c_str()) : ::DeleteFileW(name.c_str());
  if (!removed) {
    const DWORD code = ::GetLastError();
    if (!win32::is_missing(code))
      return std::unexpected(error_of(code, "remove", path));
  }
  return {};
}

std::expected<std::size_t, PlatformError> HeldFile::read_at(std::uint64_t offset,
                                                            std::span<char> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t at = offset + done;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFU);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    const auto want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1U << 30));
    DWORD got = 0;
    if (!::ReadFile(win32::handle_of(file_), out.data() + done, want, &got, &position)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF)
        break;
      return std::unexpected(error_of(code, "read", path_));
    }
    if (got == 0)
      break;
    done += got;
  }
  return done;
}

std::optional<FileStamp> file_stamp(const fs::path& path) {
  const Handle file = open_attributes(path);
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO times{};
  if (!file.valid() || !::GetFileInformationByHandle(file.get(), &info) ||
      !::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &times, sizeof times))
    return std::nullopt;
  return FileStamp{.device = info.dwVolumeSerialNumber,
                   .file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                   .size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                   .modified_ns = unix_nanoseconds(times.LastWriteTime.QuadPart),
                   .changed_ns = unix_nanoseconds(times.ChangeTime.QuadPart)};
}

std::int64_t wall_clock_ns() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  return unix_nanoseconds(
      static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime));
}

}  // namespace kovra::platform
