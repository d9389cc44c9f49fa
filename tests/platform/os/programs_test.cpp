#include "platform/os/programs.h"

#include <gtest/gtest.h>

#include "tests/support/fake_os_services.h"

namespace kovra::platform {
namespace {

using test::FakeOs;

const std::string kHandler = "url.dll,FileProtocolHandler";

TEST(GameLaunchCommand, StartsTheAntiCheatStarterInTheGameFolder) {
  const std::vector<std::string> args = {"-connect=1.2.3.4", "-port=2302"};
  const Command plain = game_launch_command("/games/DayZ", args, {});
  EXPECT_EQ(plain.program, std::filesystem::path("/games/DayZ/DayZ_BE.exe"));
  EXPECT_EQ(plain.working_dir, std::filesystem::path("/games/DayZ"));
  EXPECT_EQ(plain.args, args);

  const std::vector<std::filesystem::path> mods = {"C:/Steam Lib/@A", "B"};
  const Command modded = game_launch_command("/games/DayZ", args, mods);
  ASSERT_EQ(modded.args.size(), 3u);
  EXPECT_EQ(modded.args.back(), "-mod=C:/Steam Lib/@A;B");
}

TEST(OpenHttpsUrl, OpensOnlyAddressesThatPassTheLinkRule) {
  struct Case {
    std::string address;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"https://example.org", true},
      {"https://steamcommunity.com/sharedfiles/filedetails/?id=1559212036", true},
      {"HTTPS://example.org", false},
      {"http://example.org", false},
      {"https://", false},
      {"https://Example.org", false},
      {"https://example.org/a b", false},
      {"https://example.org/\" --inject", false},
      {"https://example.org/#top", false},
      {"https://ex..ample.org", false},
      {"https://example.org/\\x", false},
      {"https://example.org/" + std::string(2030, 'a'), false},
      {"file:///etc/passwd", false},
  };
  for (const auto& c : cases) {
    FakeOs os;
    auto result = open_https_url(*os.services(), c.address);
    EXPECT_EQ(result.has_value(), c.opens) << c.address;
    if (c.opens) {
      ASSERT_EQ(os.programs->spawned().size(), 1u);
      const Command command = os.programs->spawned()[0];
      EXPECT_EQ(command.program, std::filesystem::path("/fake/system/rundll32.exe"));
      EXPECT_EQ(command.args, (std::vector<std::string>{kHandler, c.address}));
    } else {
      EXPECT_EQ(result.error().text, "not an https address");
      EXPECT_TRUE(os.programs->spawned().empty());
    }
  }
}

TEST(OpenLink, AppLinkOfAKnownSchemeWithAHandler) {
  FakeOs os;
  os.registry->add_key(RegistryRoot::ClassesRoot, "discord\\shell\\open\\command");
  ASSERT_TRUE(open_link(*os.services(), "discord://-/channels/1/2", "https://discord.com/x"));
  ASSERT_EQ(os.programs->spawned().size(), 1u);
  EXPECT_EQ(os.programs->spawned()[0].args.back(), "discord://-/channels/1/2");
}

TEST(OpenLink, FallsBackWithoutHandlerSchemeSeparatorOrKnownScheme) {
  const std::vector<std::string> links = {"discord://-/channels/1/2", "discord:-/x",
                                          "evil://payload", "steam://run/1 --x"};
  for (const auto& link : links) {
    FakeOs os;
    os.registry->add_key(RegistryRoot::ClassesRoot, "evil\\shell\\open\\command");
    os.registry->add_key(RegistryRoot::ClassesRoot, "steam\\shell\\open\\command");
    ASSERT_TRUE(open_link(*os.services(), link, "https://discord.com/x")) << link;
    ASSERT_EQ(os.programs->spawned().size(), 1u);
    EXPECT_EQ(os.programs->spawned()[0].args.back(), "https://discord.com/x") << link;
  }
}

TEST(OpenLink, FailedStartOfTheAppLinkDoesNotFallBack) {
  FakeOs os;
  os.registry->add_key(RegistryRoot::ClassesRoot, "steam\\shell\\open\\command");
  os.programs->on_spawn = [](const Command&) -> std::expected<void, PlatformError> {
    return std::unexpected(PlatformError::from_errno(2));
  };
  auto result = open_link(*os.services(), "steam://open/main", "https://store.steampowered.com");
  ASSERT_FALSE(result);
  EXPECT_EQ(os.programs->spawned().size(), 1u);
}

TEST(SystemTool, RunsByAbsolutePathAndNeedsExitCodeZero) {
  FakeOs os;
  os.programs->on_run = [](const Command& command) -> std::optional<ToolRun> {
    if (command.args.at(0) == "fail")
      return ToolRun{1, "partial"};
    return ToolRun{0, "out"};
  };
  EXPECT_EQ(run_system_tool(*os.services(), "curl", {"ok"}), "out");
  EXPECT_FALSE(run_system_tool(*os.services(), "curl", {"fail"}));
  EXPECT_FALSE(run_system_tool(*os.services(), "planted", {"ok"}));
  ASSERT_EQ(os.programs->runs().size(), 2u);
  EXPECT_EQ(os.programs->runs()[0].program, std::filesystem::path("/fake/system/curl.exe"));
}

}  // namespace
}  // namespace kovra::platform

namespace kovra::platform {
namespace {

// The file is the test program itself, named as it lies in its folder; the path that starts this
// code is the kernel's name for it here and that same file on Windows.
TEST(RunningProgramFile, IsTheFileAsItLiesInItsFolder) {
  const auto file = running_program_file();
  ASSERT_TRUE(file) << file.error().describe();
  EXPECT_TRUE(file->is_absolute()) << path_text(*file);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(*file)))
      << path_text(*file);
  EXPECT_TRUE(path_text(file->stem()).starts_with("kovra_platform_tests")) << path_text(*file);

  const auto code = system_os_services()->programs->this_code_path();
  ASSERT_TRUE(code) << code.error().describe();
#ifdef _WIN32
  EXPECT_EQ(*code, *file);
#else
  EXPECT_EQ(*code, std::filesystem::path("/proc/self/exe"));
  EXPECT_TRUE(std::filesystem::equivalent(*code, *file));
#endif
}

}  // namespace
}  // namespace kovra::platform
