#include <windows.h>

#include <winioctl.h>

#include "tests/support/file_links.h"
#include "tests/support/programs.h"
#include "tests/support/wine.h"

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace kovra::test {

namespace {

bool make_link(const std::filesystem::path& target, const std::filesystem::path& link,
               DWORD flags) {
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return false;
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return true;
  if ((flags & SYMBOLIC_LINK_FLAG_DIRECTORY) != 0)
    ::RemoveDirectoryW(link.c_str());
  else
    ::DeleteFileW(link.c_str());
  return false;
}

}  // namespace

bool make_file_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  return make_link(target, link, 0);
}

bool plant_file_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  // Wine's call answers success and makes nothing: only a name that now stands there counts (a
  // link's own attributes, whether or not its target exists).
  return ::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
         ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool make_folder_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  return make_link(target, link, SYMBOLIC_LINK_FLAG_DIRECTORY);
}

namespace {

bool shows_as_link(const std::filesystem::path& link) {
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A junction: an empty folder given a mount point's reparse data (its header, then the target as
// "\??\<path>" and an empty print name, each ended by a zero).
bool make_junction(const std::filesystem::path& target, const std::filesystem::path& link) {
  if (!::CreateDirectoryW(link.c_str(), nullptr))
    return false;
  const std::wstring name = L"\\??\\" + std::filesystem::absolute(target).wstring();
  const auto name_bytes = static_cast<WORD>(name.size() * sizeof(wchar_t));
  struct Header {
    DWORD tag;
    WORD length;
    WORD reserved;
    WORD name_offset, name_length, print_offset, print_length;
  };
  std::vector<char> data(sizeof(Header) + name_bytes + 2 * sizeof(wchar_t), 0);
  const Header header{IO_REPARSE_TAG_MOUNT_POINT,
                      static_cast<WORD>(data.size() - 8),
                      0,
                      0,
                      name_bytes,
                      static_cast<WORD>(name_bytes + sizeof(wchar_t)),
                      0};
  std::memcpy(data.data(), &header, sizeof header);
  std::memcpy(data.data() + sizeof header, name.data(), name_bytes);
  const HANDLE folder =
      ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD returned = 0;
  const bool set =
      folder != INVALID_HANDLE_VALUE &&
      ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(),
                        static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr) != FALSE;
  if (folder != INVALID_HANDLE_VALUE)
    ::CloseHandle(folder);
  if (!set)
    ::RemoveDirectoryW(link.c_str());
  return set && shows_as_link(link);
}

// Under Wine: the system's own "ln" makes the link, between the two folders' paths there.
bool make_link_beneath_wine(const std::filesystem::path& target,
                            const std::filesystem::path& link) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name == nullptr)
    return false;
  const auto take = [&](const std::filesystem::path& path) {
    char* name = unix_name(std::filesystem::absolute(path).c_str());
    std::string text = name != nullptr ? name : "";
    if (name != nullptr)
      ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
  };
  const std::string from = take(target);
  const std::string to = take(link);
  if (from.empty() || to.empty())
    return false;
  std::wstring command = L"Z:\\bin\\ln -s \"" + std::filesystem::path(from).wstring() + L"\" \"" +
                         std::filesystem::path(to).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
    return false;
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  // Wine does not follow a program of the system to its end: the link is looked for until it
  // shows.
  return wait_until([&] { return shows_as_link(link); }, std::chrono::seconds(60));
}

}  // namespace

bool make_folder_junction(const std::filesystem::path& target, const std::filesystem::path& link) {
  return make_junction(target, link) ||
         (running_under_wine() && make_link_beneath_wine(target, link));
}

}  // namespace kovra::test
