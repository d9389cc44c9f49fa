#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "platform/base/error_win32.h"
#include "platform/os/win32/facilities.h"
#include "platform/storage/files.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;

// The stand-in library where the build left it, as a Windows path with its drive.
fs::path built_steam_library() {
  return fs::absolute(KOVRA_FAKE_STEAM_API);
}

TEST(LibraryLoaderWin32, LoadsTheLibraryAndBindsItsExportsByName) {
  const auto loader = win32_library_loader();
  EXPECT_TRUE(loader->supported());
  auto library = loader->load(built_steam_library());
  ASSERT_TRUE(library) << library.error().describe();
  for (const char* name : {"SteamAPI_InitFlat", "SteamAPI_ManualDispatch_GetNextCallback",
                           "SteamAPI_SteamUGC_v021", "SteamAPI_ISteamUser_BLoggedOn"})
    EXPECT_NE((*library)->symbol(name), nullptr) << name;
  EXPECT_EQ((*library)->symbol("SteamAPI_SteamUGC_v016"), nullptr);
  EXPECT_EQ((*library)->symbol("steamapi_initflat"), nullptr);
}

// Steam keeps its folder in the registry with forward slashes, which the loader does not take.
TEST(LibraryLoaderWin32, LoadsByAPathWithForwardSlashes) {
  const fs::path forward = built_steam_library().generic_wstring();
  ASSERT_NE(forward.wstring().find(L'/'), std::wstring::npos);
  auto library = win32_library_loader()->load(forward);
  ASSERT_TRUE(library) << library.error().describe();
  EXPECT_NE((*library)->symbol("SteamAPI_Shutdown"), nullptr);
}

TEST(LibraryLoaderWin32, FailuresCarryTheSystemsErrorAndThePath) {
  const test::TempDir dir;
  dir.write("steam_api64.dll", "not a library");
  struct Case {
    const char* what;
    fs::path path;
    DWORD code;
  };
  const Case cases[] = {
      {"missing", dir / "absent.dll", ERROR_MOD_NOT_FOUND},
      {"not a library", dir / "steam_api64.dll", ERROR_BAD_EXE_FORMAT},
      // Refused before the loader could look for it in the current folder.
      {"relative", fs::path("steam_api64.dll"), ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    auto library = win32_library_loader()->load(c.path);
    ASSERT_FALSE(library) << c.what;
    EXPECT_EQ(library.error(), win32_error(c.code, "load", path_text(c.path))) << c.what;
  }
}

// The library's own dependencies come from its folder and the system folder only: never from the
// current folder or the program's, where anyone may have put a library of the same name.
TEST(LibraryLoaderWin32, DependenciesComeFromTheLibrarysOwnFolderOnly) {
  const test::TempDir dir;
  const fs::path dependency_name = fs::path(KOVRA_LOADER_DEPENDENCY).filename();
  const fs::path dependent_name = fs::path(KOVRA_LOADER_DEPENDENT).filename();
  fs::create_directories(dir / "current");
  fs::create_directories(dir / "alone");
  fs::create_directories(dir / "beside");
  fs::copy_file(KOVRA_LOADER_DEPENDENCY, dir / "current" / dependency_name);
  fs::copy_file(KOVRA_LOADER_DEPENDENT, dir / "alone" / dependent_name);
  fs::copy_file(KOVRA_LOADER_DEPENDENT, dir / "beside" / dependent_name);
  fs::copy_file(KOVRA_LOADER_DEPENDENCY, dir / "beside" / dependency_name);

  // First the refusal: once loaded, the dependency would be taken by its name from then on.
  const fs::path before = fs::current_path();
  fs::current_path(dir / "current");
  auto refused = win32_library_loader()->load(dir / "alone" / dependent_name);
  fs::current_path(before);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            win32_error(ERROR_MOD_NOT_FOUND, "load", path_text(dir / "alone" / dependent_name)));

  auto loaded = win32_library_loader()->load(dir / "beside" / dependent_name);
  ASSERT_TRUE(loaded) << loaded.error().describe();
  const auto value = reinterpret_cast<int (*)()>((*loaded)->symbol("kovra_dependent_value"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 8);
}

}  // namespace
}  // namespace kovra::platform
