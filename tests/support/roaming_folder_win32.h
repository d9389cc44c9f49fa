#pragma once

// The user's roaming application data folder, where the program keeps its data folder, pointed
// elsewhere for a test.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

namespace kovra::test {

// The user's roaming application data folder pointed elsewhere while this lives, as a redirected
// profile folder would be: the program's data folder is below it.
class RoamingFolderRedirect {
 public:
  explicit RoamingFolderRedirect(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    DWORD size = sizeof old_;
    DWORD type = 0;
    had_ = ::RegGetValueW(HKEY_CURRENT_USER, kKey, L"AppData", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                          &type, old_, &size) == ERROR_SUCCESS;
    old_size_ = size;
    const std::wstring value = folder.wstring();
    EXPECT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"AppData", REG_EXPAND_SZ, value.c_str(),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  RoamingFolderRedirect(const RoamingFolderRedirect&) = delete;
  RoamingFolderRedirect& operator=(const RoamingFolderRedirect&) = delete;
  ~RoamingFolderRedirect() {
    if (had_)
      ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"AppData", REG_EXPAND_SZ, old_, old_size_);
    else
      ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppData");
  }

 private:
  static constexpr const wchar_t* kKey =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  wchar_t old_[1024] = {};
  DWORD old_size_ = 0;
  bool had_ = false;
};

}  // namespace kovra::test
