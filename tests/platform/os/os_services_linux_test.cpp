#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/os/os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

const OsServices& os() {
  return *system_os_services();
}

TEST(LinuxOsServices, ListsThisProcessByItsImageName) {
  auto snapshot = os().processes->snapshot();
  ASSERT_TRUE(snapshot);
  const auto self = static_cast<std::uint32_t>(::getpid());
  auto it = std::find_if(snapshot->begin(), snapshot->end(),
                         [&](const ProcessEntry& e) { return e.pid == self; });
  ASSERT_NE(it, snapshot->end());
  EXPECT_EQ(it->image, "kovra_platform_tests");
  EXPECT_TRUE(os().processes->top_level_windows().empty());
}

TEST(LinuxOsServices, MissingFacilitiesAnswerAsMissing) {
  EXPECT_FALSE(
      os().registry->read_value(RegistryRoot::CurrentUser, "Software\\Valve\\Steam", "SteamPath"));
  EXPECT_FALSE(os().registry->key_exists(RegistryRoot::ClassesRoot, "steam\\shell\\open\\command"));
  auto library = os().steam_library->load("/tmp/steam_api64.dll");
  ASSERT_FALSE(library);
  EXPECT_TRUE(library.error().is_not_found());
}

TEST(LinuxOsServices, ToolsAreFoundOnlyByAbsolutePathInSystemFolders) {
  auto sh = os().places->system_tool("sh");
  ASSERT_TRUE(sh);
  EXPECT_TRUE(sh->is_absolute());
  EXPECT_FALSE(os().places->system_tool("../bin/sh"));
  EXPECT_FALSE(os().places->system_tool("no-such-tool-here"));
}

TEST(LinuxOsServices, HiddenRunCapturesOutputAndExitCode) {
  auto run = os().programs->run_hidden(Command{"/bin/sh", {"-c", "printf 'a\\nb'; exit 3"}, {}});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->output, "a\nb");
  EXPECT_EQ(run->exit_code, 3);
  EXPECT_FALSE(os().programs->run_hidden(Command{"/no/such/program", {}, {}}));
}

TEST(LinuxOsServices, DetachedStartUsesTheWorkingFolderAndReportsMissingPrograms) {
  test::TempDir dir;
  // The detached child answers through a named pipe, whose opening waits for it.
  const auto fifo = dir / "here";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(os().programs->spawn_detached(Command{"/bin/sh", {"-c", "pwd > here"}, dir.path()}));
  EXPECT_EQ(dir.read("here"), dir.path().string() + "\n");

  auto missing = os().programs->spawn_detached(Command{"/no/such/program", {}, {}});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());
}

TEST(LinuxOsServices, HostsFileAtItsSettablePath) {
  EXPECT_EQ(os().places->hosts_file(), std::filesystem::path("/etc/hosts"));
  EXPECT_EQ(system_os_services_with_hosts_file("/tmp/hosts")->places->hosts_file(),
            std::filesystem::path("/tmp/hosts"));
}

TEST(LinuxOsServices, RandomBytesFillTheBuffer) {
  std::array<std::uint8_t, 64> a{};
  std::array<std::uint8_t, 64> b{};
  ASSERT_TRUE(os().places->fill_random(a));
  ASSERT_TRUE(os().places->fill_random(b));
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace kovra::platform
