// Steam's own program on Windows: found in the Steam folder that the registry names, and started
// detached through the system's own program starts, here a stand-in "steam.exe" that writes down
// its arguments.

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "platform/base/win32/handle.h"
#include "platform/base/win32/utf16.h"
#include "platform/context/steam_handle.h"
#include "platform/storage/files.h"
#include "platform/storage/log.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;

// A REG_SZ value as the registry holds it: UTF-16LE with its final NUL.
RegistryValue registry_text_value(std::string_view text) {
  std::wstring wide = to_utf16(text);
  wide.push_back(L'\0');
  RegistryValue value{kRegSz, {}};
  for (const wchar_t unit : wide) {
    value.bytes.push_back(static_cast<char>(unit & 0xFF));
    value.bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
  }
  return value;
}

class SteamHandleWin32Test : public ::testing::Test {
 protected:
  SteamHandleWin32Test() {
    fs::create_directories(steam);
    fs::copy_file(fs::absolute(KOVRA_STAND_IN), steam / "steam.exe");
    // An empty script: the stand-in ends as soon as it has written down its arguments.
    dir.write("Steam/steam.exe.script", "");
    auto services = std::make_shared<OsServices>(*system_os_services());
    services->registry = registry;
    auto log = open_log_writer(dir / "data" / "logs");
    EXPECT_TRUE(log);
    context = std::make_shared<const PlatformContext>(std::move(*log), dir / "data",
                                                      std::unexpected(std::string("no client")),
                                                      std::move(services));
  }

  // What the stand-in was started with, one argument a line, once it has run.
  std::string arguments_of(const std::function<std::expected<void, PlatformError>()>& start) const {
    const std::wstring name = L"kovra-stand-in-" + std::to_wstring(::GetCurrentProcessId());
    const Handle ran(::CreateEventW(nullptr, FALSE, FALSE, name.c_str()));
    EXPECT_TRUE(ran);
    ::SetEnvironmentVariableW(L"KOVRA_STAND_IN_EVENT", name.c_str());
    auto started = start();
    ::SetEnvironmentVariableW(L"KOVRA_STAND_IN_EVENT", nullptr);
    EXPECT_TRUE(started) << (started ? "" : started.error().describe());
    // A guard against a start that never happens, far beyond a slow start.
    if (!started || ::WaitForSingleObject(ran.get(), 120000) != WAIT_OBJECT_0)
      return "(did not run)";
    std::string record = dir.read("Steam/steam.exe.args");
    fs::remove(steam / "steam.exe.args");
    return record.substr(0, record.find("cwd="));
  }

  test::TempDir dir;
  fs::path steam = dir / "Steam";
  std::shared_ptr<test::FakeRegistry> registry = std::make_shared<test::FakeRegistry>();
  std::shared_ptr<const PlatformContext> context;
};

TEST_F(SteamHandleWin32Test, SteamFolderFromTheRegistryStartsItsSteamExeDetached) {
  // Steam writes its folder with forward slashes.
  registry->set(RegistryRoot::CurrentUser, "Software\\Valve\\Steam", "SteamPath",
                registry_text_value(steam.generic_string()));
  const auto found = find_steam_dir(*context);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->lexically_normal(), steam.lexically_normal());

  EXPECT_EQ(arguments_of([&] { return start_steam_process(*context, *found); }), "");
  EXPECT_EQ(arguments_of([&] { return shutdown_steam(*context, *found); }), "-shutdown\n");
  EXPECT_EQ(arguments_of([&] {
              return run_steam_with_arguments(*context, *found,
                                              "steam://url/CommunityFilePage/1559212036");
            }),
            "steam://url/CommunityFilePage/1559212036\n");
}

}  // namespace
}  // namespace kovra::platform
