#include <gtest/gtest.h>

#include <windows.h>

#include "platform/base/error_win32.h"
#include "platform/base/win32/handle.h"
#include "platform/steam/workshop_items.h"
#include "platform/storage/files.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;

// Steam's own layout on Windows, backslashes throughout.
TEST(WorkshopItemsWin32, ItemFoldersLieWhereSteamKeepsThem) {
  const test::TempDir dir;
  const fs::path steam = dir / "Steam";
  dir.write("Steam/steamapps/workshop/content/221100/42/Addons/a.pbo", "x");
  WorkshopScans kept;
  const std::vector<std::string> ids = {"42"};
  const auto items = scan_workshop_items(kept, steam, ids);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(path_text(items[0].content),
            path_text(steam) + "\\steamapps\\workshop\\content\\221100\\42");
  EXPECT_TRUE(items[0].installed);
}

// A file that Steam or a virus scanner holds open without letting it be deleted: the reason is
// the system's own text for its code, not the C library's for the same number.
TEST(WorkshopItemsWin32, ForgetTellsAHeldFileBySystemsText) {
  const test::TempDir dir;
  const fs::path steam = dir / "Steam";
  const fs::path folder = steam / "steamapps" / "workshop" / "content" / "221100" / "42";
  dir.write("Steam/steamapps/workshop/content/221100/42/addons/a.pbo", "x");
  const Handle held(::CreateFileW((folder / "addons" / "a.pbo").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  auto result = forget_workshop_item(steam, "42");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text,
            path_text(folder) + ": " + win32_error(ERROR_SHARING_VIOLATION).text);
}

}  // namespace
}  // namespace kovra::platform
