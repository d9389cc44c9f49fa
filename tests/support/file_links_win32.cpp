#include <windows.h>

#include "tests/support/file_links.h"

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

}  // namespace kovra::test
