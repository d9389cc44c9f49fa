#include <windows.h>

// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/context/context.h"
#include "platform/os/win32/facilities.h"

namespace kovra::platform {

namespace {

std::optional<std::filesystem::path> known_folder(const KNOWNFOLDERID& id) {
  PWSTR found = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &found)) && found != nullptr &&
      found[0] != L'\0')
    folder = std::filesystem::path(found);
  // Freed whether or not the call succeeded, as its contract asks.
  ::CoTaskMemFree(found);
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> user_profile_dir() {
  const std::optional<std::string> value = environment_text("USERPROFILE");
  return value ? profile_dir_from(value->c_str()) : std::nullopt;
}

std::optional<std::filesystem::path> user_data_base_dir() {
  return known_folder(FOLDERID_RoamingAppData);
}

}  // namespace kovra::platform
