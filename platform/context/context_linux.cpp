#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/context/context.h"

namespace kovra::platform {

namespace {

// The home folder as GLib takes it: HOME when set, else the account's entry.
std::optional<std::filesystem::path> glib_home_dir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    return std::filesystem::path(home);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0')
    return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> user_profile_dir() {
  return profile_dir_from(std::getenv("HOME"));
}

std::optional<std::filesystem::path> user_data_base_dir() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] != '\0')
    return std::filesystem::path(data);
  auto home = glib_home_dir();
  if (!home)
    return std::nullopt;
  return *home / ".local/share";
}

}  // namespace kovra::platform
