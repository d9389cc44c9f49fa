// Administrator actions through the system's real elevated start, with a stand-in tool in a system
// folder of the test's own: the argument lines that the Linux tests fix byte for byte reach the
// started program unchanged, and its end decides the outcome.

#include <gtest/gtest.h>

#include <string>

#include "platform/base/error_win32.h"
#include "platform/base/win32/handle.h"
#include "platform/context/admin_actions.h"
#include "platform/os/win32/facilities.h"
#include "platform/storage/files.h"
#include "tests/support/admin_tool.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/ipv4.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;

class ElevatedAdminActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::elevation_needs_no_prompt())
      GTEST_SKIP()
          << "the elevation prompt would wait for a person: run the tests as administrator";
    fake_.machine->system = system_.path();
    fake_.places->hosts = hosts_ / "hosts";
    auto bundle = std::make_shared<OsServices>(*fake_.services());
    bundle->elevation = win32_elevation();
    os_ = std::move(bundle);
  }
  // Whether the stand-in's last run was of the program with exactly these arguments.
  ::testing::AssertionResult last_run(std::string_view program, std::string_view arguments) const {
    std::string text = system_.read("seen.txt");
    if (text.ends_with('\n'))
      text.pop_back();
    const std::string line = text.substr(text.rfind('\n') + 1);
    const std::string head = line.substr(0, line.size() - std::min(line.size(), arguments.size()));
    if (line.ends_with(arguments) && head.ends_with(" ") && head.find(program) != std::string::npos)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the command line was: " << line;
  }

  test::FakeOs fake_;
  test::TempDir system_;
  test::TempDir hosts_;
  std::shared_ptr<const OsServices> os_;
};

TEST_F(ElevatedAdminActionTest, RouteChangeRunsNetshFromTheSystemFolder) {
  test::install_admin_tool(system_ / "netsh.exe", system_.path(), "record seen.txt\nexit 0\n");
  const core::RouteChange add =
      core::RouteChange::Add{test::ip("203.0.113.5"), {12, test::ip("192.168.1.1")}};
  EXPECT_EQ(run_route_changes(*os_, add).outcome, FixOutcome{FixOutcome::Done{}});
  EXPECT_TRUE(last_run("netsh.exe",
                       "interface ipv4 add route prefix=203.0.113.5/32 interface=12 "
                       "nexthop=192.168.1.1 store=active"));

  test::install_admin_tool(system_ / "netsh.exe", system_.path(), "exit 1\n");
  EXPECT_EQ(run_route_changes(*os_, add).outcome,
            FixOutcome{FixOutcome::Failed{"netsh.exe exit code 1"}});
}

TEST_F(ElevatedAdminActionTest, ClockFixLineKeepsItsNestedQuotes) {
  test::install_admin_tool(system_ / "cmd.exe", system_.path(), "record seen.txt\nexit 0\n");
  EXPECT_EQ(apply_fix(*os_, core::Fix::Clock, std::nullopt).outcome,
            FixOutcome{FixOutcome::Done{}});
  const std::vector<AdminCommand> commands =
      admin_fix_commands(core::Fix::Clock, {}, path_text(system_.path()));
  ASSERT_EQ(commands.size(), 1U);
  EXPECT_TRUE(last_run("cmd.exe", commands[0].arguments));
}

// The relay's script goes to PowerShell encoded; the stand-in in PowerShell's place sees the very
// argument line, and its failure is the action's. The hosts file read before is the test's copy.
TEST_F(ElevatedAdminActionTest, RelayRunsTheEncodedScript) {
  const fs::path powershell = system_ / "WindowsPowerShell\\v1.0\\powershell.exe";
  test::install_admin_tool(powershell, system_.path(), "record seen.txt\nexit 0\n");
  test::write_file(hosts_ / "hosts", "127.0.0.1 localhost\r\n");
  EXPECT_EQ(set_battleye_relay_hosts(*os_, std::string(kBattleyeRelayAddress)).outcome,
            FixOutcome{FixOutcome::Done{}});
  const std::string arguments = encoded_powershell_arguments(
      relay_hosts_script(core::IpAddress{test::ip(kBattleyeRelayAddress)}));
  EXPECT_TRUE(last_run("powershell.exe", arguments));

  test::install_admin_tool(powershell, system_.path(), "exit 1\n");
  EXPECT_EQ(set_battleye_relay_hosts(*os_, std::nullopt).outcome,
            FixOutcome{FixOutcome::Nothing{}});
  EXPECT_EQ(set_battleye_relay_hosts(*os_, std::string(kBattleyeRelayAddress)).outcome,
            FixOutcome{FixOutcome::Failed{"powershell exit code 1"}});
}

// A foreign library that a program holds open stays where it is, and the fix says why in the
// system's own words.
TEST(MoveFilesAsideWin32, AHeldLibraryStaysAndTheFixSaysWhy) {
  const test::TempDir dir;
  dir.write("game/dxgi.dll", "x");
  const Handle held(::CreateFileW((dir / "game" / "dxgi.dll").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  EXPECT_EQ(
      move_files_aside(dir / "game"),
      FixOutcome{FixOutcome::Failed{"dxgi.dll: " + win32_error(ERROR_SHARING_VIOLATION).text}});
  EXPECT_TRUE(fs::exists(dir / "game" / "dxgi.dll"));
}

}  // namespace
}  // namespace kovra::platform
