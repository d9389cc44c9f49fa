#include "platform/context/pc_facts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/storage/files.h"
#include "tests/support/code_points.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::FakeOs;
using test::registry_string;
using test::TempDir;
namespace fs = std::filesystem;

constexpr std::string_view kVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view kInternet =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr std::string_view kMemory =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";

RegistryValue dword(std::uint32_t v) {
  std::string bytes;
  for (int i = 0; i < 4; ++i)
    bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  return {kRegDword, bytes};
}

RegistryValue multi(std::initializer_list<std::string_view> parts) {
  RegistryValue value{kRegMultiSz, {}};
  for (std::string_view part : parts) {
    value.bytes += registry_string(part).bytes;
  }
  value.bytes.append(2, '\0');
  return value;
}

TEST(WindowsFactsTest, VersionLineByBuildNumber) {
  struct Case {
    std::optional<std::string_view> build;
    std::optional<std::uint32_t> ubr;
    std::string line;
  };
  const Case cases[] = {
      {"22000", 1, "Windows 11 23H2 (build 22000.1)"},
      {"21999", 5, "Windows 10 23H2 (build 21999.5)"},
      {"abc", std::nullopt, "Windows 23H2 (build abc.?)"},
      {std::nullopt, 7, "Windows 23H2 (build ?.7)"},
  };
  for (const Case& c : cases) {
    FakeOs os;
    os.registry->add_key(RegistryRoot::LocalMachine, std::string(kVersion));
    os.registry->set(RegistryRoot::LocalMachine, std::string(kVersion), "DisplayVersion",
                     registry_string("23H2"));
    if (c.build)
      os.registry->set(RegistryRoot::LocalMachine, std::string(kVersion), "CurrentBuildNumber",
                       registry_string(*c.build));
    if (c.ubr)
      os.registry->set(RegistryRoot::LocalMachine, std::string(kVersion), "UBR", dword(*c.ubr));
    const auto lines = windows_version_text(*os.services());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), (std::pair<std::string, std::string>{"windows", c.line}));
  }
}

TEST(WindowsFactsTest, ProxyAndPageFile) {
  FakeOs os;
  EXPECT_FALSE(read_proxy_settings(*os.services()));
  os.registry->add_key(RegistryRoot::CurrentUser, std::string(kInternet));
  os.registry->set(RegistryRoot::CurrentUser, std::string(kInternet), "ProxyEnable", dword(0));
  os.registry->set(RegistryRoot::CurrentUser, std::string(kInternet), "AutoConfigURL",
                   registry_string("http://wpad/x.pac"));
  EXPECT_EQ(read_proxy_settings(*os.services()), true);
  os.registry->set(RegistryRoot::CurrentUser, std::string(kInternet), "ProxyEnable", dword(1));
  os.registry->set(RegistryRoot::CurrentUser, std::string(kInternet), "AutoConfigURL",
                   registry_string(""));
  os.registry->set(RegistryRoot::CurrentUser, std::string(kInternet), "ProxyServer",
                   registry_string("  "));
  EXPECT_EQ(read_proxy_settings(*os.services()), false);

  EXPECT_FALSE(page_file_state(*os.services()));
  os.registry->set(RegistryRoot::LocalMachine, std::string(kMemory), "PagingFiles",
                   multi({" ", ""}));
  EXPECT_EQ(page_file_state(*os.services()), false);
  os.registry->set(RegistryRoot::LocalMachine, std::string(kMemory), "PagingFiles",
                   multi({"?:\\pagefile.sys"}));
  EXPECT_EQ(page_file_state(*os.services()), true);
}

TEST(WindowsFactsTest, WithoutAGameInstallOnlyTheComputerIsRead) {
  FakeOs os;
  os.machine->memory = 8ULL << 30;
  os.registry->set(RegistryRoot::CurrentUser,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                   "Personal", registry_string("%OneDrive%\\Documents"));
  os.machine->env["OneDrive"] = "C:\\Users\\p\\OneDrive";
  const core::PcFacts facts = collect_pc_facts(*os.services(), std::nullopt, true);
  EXPECT_EQ(facts.total_memory, 8ULL << 30);
  EXPECT_EQ(facts.documents_in_cloud, true);
  EXPECT_FALSE(facts.disk_free);
  EXPECT_TRUE(facts.foreign_dlls.empty());
  EXPECT_TRUE(facts.firewall_blocks.empty());
  EXPECT_TRUE(facts.battleye_failed);
}

TEST(WindowsFactsTest, ForeignDllsAndQuarantinedThreats) {
  TempDir dir;
  const fs::path game = dir / "game";
  fs::create_directories(game / "dsound.dll");
  std::ofstream(game / "DXGI.dll") << "x";
  std::ofstream(game / "present.pak") << "x";
  FakeOs os;
  core::GameInstall install;
  install.game_dir = game.string();
  install.library_dir = dir.path().string();
  os.machine->free_space[game] = 123;
  const core::PcFacts facts = collect_pc_facts(*os.services(), install, false);
  EXPECT_EQ(facts.foreign_dlls, (std::vector<std::string>{"dxgi.dll"}));
  EXPECT_EQ(facts.disk_free, 123U);

  const std::string folder = game.string();
  const std::vector<core::DefenderEvent> events = {
      core::DefenderEvent::Threat{{folder + "/gone.dll", folder + "/present.pak", folder}},
      core::DefenderEvent::Threat{{folder + "/gone.dll"}},
      core::DefenderEvent::Blocked{"c:/GAME/dayz_x64.exe"},
  };
  EXPECT_EQ(removed_threat_files(events, {folder}), (std::vector<std::string>{"gone.dll"}));
  EXPECT_EQ(blocked_program_names(events, game_program_paths("C:\\Game")),
            (std::vector<std::string>{"dayz_x64.exe"}));
}

// The install and the Defender events name folders as UTF-8 text; a game folder in another script
// is looked into, and a file still in it is not taken for removed.
TEST(WindowsFactsTest, GameFolderNamedInAnotherScript) {
  TempDir dir;
  const fs::path game = dir.path() / text_path(test::chars(U"J\u00FCrgen \u4E2D"));
  test::write_file(game / "DXGI.dll", "x");
  test::write_file(game / "present.pak", "x");
  FakeOs os;
  core::GameInstall install;
  install.game_dir = path_text(game);
  install.library_dir = path_text(dir.path());
  os.machine->free_space[game] = 123;
  const core::PcFacts facts = collect_pc_facts(*os.services(), install, false);
  EXPECT_EQ(facts.foreign_dlls, (std::vector<std::string>{"dxgi.dll"}));
  EXPECT_EQ(facts.disk_free, 123U);

  const std::string folder = path_text(game);
  const std::vector<core::DefenderEvent> events = {
      core::DefenderEvent::Threat{{folder + "/gone.dll", folder + "/present.pak"}}};
  EXPECT_EQ(removed_threat_files(events, {folder}), (std::vector<std::string>{"gone.dll"}));
}

}  // namespace
}  // namespace kovra::platform
