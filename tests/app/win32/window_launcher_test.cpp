// Where the launcher's window keeps the web view's profile: under the user's local application
// data, never beside the program, whose folder the user may not be able to write.

#include "app/win32/window_launcher.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <filesystem>

namespace kovra::test {
namespace {

TEST(WindowLauncher, TheWebViewsProfileIsUnderTheUsersLocalApplicationData) {
  PWSTR local = nullptr;
  ASSERT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)));
  const std::filesystem::path expected =
      std::filesystem::path(local) / "com.halbrek.kovralauncher" / "webview";
  ::CoTaskMemFree(local);
  EXPECT_EQ(app::web_view_profile_folder(), std::optional(expected));
}

}  // namespace
}  // namespace kovra::test
