/*
 * Pins down the actions that change the PC with administrator rights, such as routes, repairs and
 * the hosts file relay, along with the facts they decide by. A fake set of OS services holds the
 * machine's state; the actions read it, and either stop there or start a tool whose result the
 * on_run hooks supply. State and hooks therefore have to be set before the action is called. The
 * tests then compare the outcome with the recorded calls, because a right outcome after a needless
 * elevation prompt would still be wrong. File work is done on real files in temporary folders.
 */
#include "platform/context/admin_actions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "core/encoding/base64.h"
#include "platform/context/pc_facts.h"
#include "platform/storage/files.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/file_links.h"
#include "tests/support/ipv4.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace kovra::platform {
namespace {

using core::Fix;
using test::ElevatedCall;
using test::FakeOs;
using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

// The system folder that a fresh FakeOs reports. Expected program paths and working folders are
// built from it, so the two have to agree.
const std::string kSys = "C:\\Windows\\System32";

using test::ip;

// Takes the place of an elevated process that is still running after the wait for it ended.
// Counting the waits shows whether a wait reaches the process itself.
class FakeProcess final : public ElevatedProcess {
 public:
  std::atomic<int> waits = 0;
  void wait() override { ++waits; }
};

TEST(ElevatedOutcomeTest, EveryRunEndsInItsOutcome) {
  auto process = std::make_shared<FakeProcess>();
  struct Case {
    ElevatedRun run;
    FixOutcome outcome;
  };
  // Exit code 0 alone is Done. A run whose end was not seen is Unfinished and not Failed, since
  // the tool may still do its work. Exit codes are printed unsigned: 4294967295 is what a tool
  // that returns -1 leaves, and it must not show up as a negative number.
  const Case cases[] = {
      {{ElevatedRun::Exited{0}}, FixOutcome::Done{}},
      {{ElevatedRun::Exited{1}}, FixOutcome::Failed{"netsh.exe exit code 1"}},
      {{ElevatedRun::Exited{4294967295U}}, FixOutcome::Failed{"netsh.exe exit code 4294967295"}},
      {{ElevatedRun::Declined{}}, FixOutcome::Declined{}},
      {{ElevatedRun::TimedOut{process}}, FixOutcome::Unfinished{"netsh.exe timed out"}},
      {{ElevatedRun::WaitFailed{6, process}},
       FixOutcome::Unfinished{"netsh.exe: wait failed, error 6"}},
      {{ElevatedRun::NotStarted{2}}, FixOutcome::Failed{"netsh.exe could not start: error 2"}},
  };
  for (const Case& c : cases) {
    const AdminResult got = elevated_outcome("netsh.exe", c.run);
    EXPECT_EQ(got.outcome, c.outcome);
    // The process is handed back for exactly the two Unfinished rows, so a caller can tell from
    // the pointer whether there is something left to wait for.
    EXPECT_EQ(got.still_running != nullptr,
              std::holds_alternative<FixOutcome::Unfinished>(c.outcome.value));
  }
  // The caller's busy flag waits for the process that outlived the prompt's wait.
  elevated_outcome("netsh.exe", {ElevatedRun::TimedOut{process}}).wait_until_ended();
  // Reading the outcomes in the loop waited for nothing, so this single wait comes from
  // wait_until_ended.
  EXPECT_EQ(process->waits, 1);
}

TEST(RouteChangeTest, GoldenNetshLines) {
  const core::RouteChange add = core::RouteChange::Add{ip("203.0.113.5"), {12, ip("192.168.1.1")}};
  // A single address becomes a /32 prefix, so the route covers that one host. With store=active
  // the route is not written to the persistent store and is gone after a restart.
  EXPECT_EQ(route_change_commands(add),
            (std::vector<AdminCommand>{{"netsh.exe",
                                        "interface ipv4 add route prefix=203.0.113.5/32 "
                                        "interface=12 nexthop=192.168.1.1 store=active"}}));
  const core::RouteChange replace =
      core::RouteChange::Replace{ip("203.0.113.5"), {7, ip("0.0.0.0")}, {12, ip("10.0.0.1")}};
  EXPECT_EQ(route_change_commands(replace),
            (std::vector<AdminCommand>{
                {"netsh.exe",
                 "interface ipv4 delete route prefix=203.0.113.5/32 interface=7 store=active"},
                {"netsh.exe",
                 "interface ipv4 add route prefix=203.0.113.5/32 interface=12 nexthop=10.0.0.1 "
                 "store=active"}}));
}

TEST(RouteChangeTest, ReplaceRunsTwoDirectNetshStartsAndTheAddDecides) {
  FakeOs os;
  // The hook fails the delete with 1 and lets the add succeed. The result is still Done, so an old
  // route that is already gone does not stop the new one from being set.
  os.elevation->on_run = [](const ElevatedCall& call) -> ElevatedRun {
    if (call.arguments.find(" delete ") != std::string::npos)
      return {ElevatedRun::Exited{1}};
    return {ElevatedRun::Exited{0}};
  };
  const core::RouteChange replace =
      core::RouteChange::Replace{ip("203.0.113.5"), {7, ip("0.0.0.0")}, {12, ip("10.0.0.1")}};
  EXPECT_EQ(run_route_changes(*os.services(), replace).outcome, FixOutcome{FixOutcome::Done{}});
  const auto calls = os.elevation->calls();
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0].program, fs::path(kSys + "\\netsh.exe"));
  EXPECT_EQ(calls[0].working_dir, fs::path(kSys));
  // Each elevated start is given at most 60000 ms, one minute, before it counts as timed out.
  EXPECT_EQ(calls[0].wait_ms, 60000U);
  EXPECT_NE(calls[0].arguments.find("delete"), std::string::npos);
  EXPECT_NE(calls[1].arguments.find("add"), std::string::npos);
}

TEST(RouteChangeTest, DeclineNoSystemFolderAndFailure) {
  FakeOs os;
  const core::RouteChange add = core::RouteChange::Add{ip("203.0.113.5"), {12, ip("0.0.0.0")}};
  // Saying no at the prompt is an outcome of its own, so it can be told apart from a tool that ran
  // and failed.
  os.elevation->on_run = [](const ElevatedCall&) { return ElevatedRun{ElevatedRun::Declined{}}; };
  EXPECT_EQ(run_route_changes(*os.services(), add).outcome, FixOutcome{FixOutcome::Declined{}});
  os.elevation->on_run = [](const ElevatedCall&) { return ElevatedRun{ElevatedRun::Exited{1}}; };
  EXPECT_EQ(run_route_changes(*os.services(), add).outcome,
            FixOutcome{FixOutcome::Failed{"netsh.exe exit code 1"}});
  // Tools are started by their full path in the system folder. With no folder known the action
  // fails before any elevated start, which the unchanged call count shows.
  os.machine->system.reset();
  const std::size_t before = os.elevation->calls().size();
  EXPECT_EQ(run_route_changes(*os.services(), add).outcome,
            FixOutcome{FixOutcome::Failed{"no system folder"}});
  EXPECT_EQ(os.elevation->calls().size(), before);
}

TEST(AdminFixTest, GoldenCommandTexts) {
  // The blank after the equals sign belongs to sc.exe's syntax: the value is a separate argument,
  // and without the blank the option is not recognised.
  EXPECT_EQ(admin_fix_commands(Fix::BattleyeService, {}, kSys),
            (std::vector<AdminCommand>{{"sc.exe", "config BEService start= demand"}}));
  // With /s, cmd.exe strips just the first and the last quote of the line, so the quotes around
  // both inner paths survive. The single & runs the resync even when net.exe fails, as it does
  // when the time service is already running, and /d skips AutoRun commands.
  EXPECT_EQ(
      admin_fix_commands(Fix::Clock, {}, kSys),
      (std::vector<AdminCommand>{{"cmd.exe",
                                  "/d /s /c \"\"C:\\Windows\\System32\\net.exe\" start w32time & "
                                  "\"C:\\Windows\\System32\\w32tm.exe\" /resync /force\"\""}}));
  // The /f makes reg.exe overwrite an existing value without stopping to ask for confirmation.
  EXPECT_EQ(admin_fix_commands(Fix::PageFile, {}, kSys),
            (std::vector<AdminCommand>{
                {"reg.exe",
                 "add \"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory "
                 "Management\" /v PagingFiles /t REG_MULTI_SZ /d \"?:\\pagefile.sys\" /f"}}));
  // The DNS cache fix has no elevated command; apply_fix runs ipconfig for it as a plain tool
  // instead.
  EXPECT_TRUE(admin_fix_commands(Fix::DnsCache, {}, kSys).empty());
}

TEST(AdminFixTest, EveryFixNeedsTheSystemFolder) {
  FakeOs os;
  os.machine->system.reset();
  // The folder is checked before a fix's own conditions: ForeignDlls gets no game install here and
  // still reports the missing folder.
  for (Fix fix : {Fix::BattleyeService, Fix::ForeignDlls, Fix::DnsCache, Fix::StopGame})
    EXPECT_EQ(apply_fix(*os.services(), fix, std::nullopt).outcome,
              FixOutcome{FixOutcome::Failed{"no system folder"}});
}

TEST(AdminFixTest, BattleyeServiceOnlyWhenDisabled) {
  FakeOs os;
  // A service that is missing, or whose start type is not kServiceDisabled, has nothing to switch
  // back on. Both cases must end without a prompt, so the calls are checked to be empty before the
  // disabled case runs.
  os.service_control->facts["BEService"] = ServiceFacts{ServiceFacts::Missing{}};
  EXPECT_EQ(apply_fix(*os.services(), Fix::BattleyeService, std::nullopt).outcome,
            FixOutcome{FixOutcome::Nothing{}});
  os.service_control->facts["BEService"] =
      ServiceFacts{ServiceFacts::Found{ServiceConfig{3, ""}, 1}};
  EXPECT_EQ(apply_fix(*os.services(), Fix::BattleyeService, std::nullopt).outcome,
            FixOutcome{FixOutcome::Nothing{}});
  EXPECT_TRUE(os.elevation->calls().empty());
  os.service_control->facts["BEService"] =
      ServiceFacts{ServiceFacts::Found{ServiceConfig{kServiceDisabled, ""}, 1}};
  EXPECT_EQ(apply_fix(*os.services(), Fix::BattleyeService, std::nullopt).outcome,
            FixOutcome{FixOutcome::Done{}});
  ASSERT_EQ(os.elevation->calls().size(), 1U);
  EXPECT_EQ(os.elevation->calls()[0].program, fs::path(kSys + "\\sc.exe"));
}

TEST(AdminFixTest, PageFileFixRunsOnlyWhenThePageFileIsOff) {
  using namespace std::string_view_literals;
  const std::string key = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
  struct Case {
    std::optional<std::string_view> paging_files;  // the NUL-separated list; none: no value
    bool runs;
  };
  // The fix runs when the value exists and each string in it is blank, a lone space included. The
  // sv suffix matters: it keeps the embedded NULs, so "\0"sv is one character long, while a plain
  // literal would be cut at the first NUL and the list would lose its second entry.
  const Case cases[] = {
      {"?:\\pagefile.sys\0"sv, false},
      {"C:\\pagefile.sys 1024 4096\0D:\\pagefile.sys 0 0\0"sv, false},
      {std::nullopt, false},  // unknown is not off
      {"\0"sv, true},
      {" \0\0"sv, true},
  };
  for (const Case& c : cases) {
    FakeOs os;
    // The case without a list leaves the value out of the registry altogether, which is different
    // from storing an empty list.
    if (c.paging_files)
      os.registry->set(RegistryRoot::LocalMachine, key, "PagingFiles",
                       test::registry_string(*c.paging_files, kRegMultiSz));
    const AdminResult got = apply_fix(*os.services(), Fix::PageFile, std::nullopt);
    const auto calls = os.elevation->calls();
    if (!c.runs) {
      EXPECT_EQ(got.outcome, FixOutcome{FixOutcome::Nothing{}});
      EXPECT_TRUE(calls.empty());
      continue;
    }
    EXPECT_EQ(got.outcome, FixOutcome{FixOutcome::Done{}});
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].program, fs::path(kSys + "\\reg.exe"));
    EXPECT_EQ(calls[0].working_dir, fs::path(kSys));
    EXPECT_EQ(calls[0].wait_ms, 60000U);
    EXPECT_EQ(calls[0].arguments,
              "add \"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory "
              "Management\" /v PagingFiles /t REG_MULTI_SZ /d \"?:\\pagefile.sys\" /f");
  }
}

TEST(AdminFixTest, DeclinedFixStopsAndLaterCommandsDoNotRun) {
  FakeOs os;
  os.elevation->on_run = [](const ElevatedCall&) { return ElevatedRun{ElevatedRun::Declined{}}; };
  // The decline of a.exe ends the whole run, so b.exe raises no second prompt.
  EXPECT_EQ(run_admin_commands(*os.services(), kSys, {{"a.exe", "1"}, {"b.exe", "2"}}).outcome,
            FixOutcome{FixOutcome::Declined{}});
  EXPECT_EQ(os.elevation->calls().size(), 1U);
  // An empty list is a failure, because Done would claim a repair although nothing was started.
  EXPECT_EQ(run_admin_commands(*os.services(), kSys, {}).outcome,
            FixOutcome{FixOutcome::Failed{"nothing that can be named alone"}});
}

TEST(AdminFixTest, HiddenToolFixes) {
  FakeOs os;
  // Captured by reference, so changing it later changes what the same hook returns. With 128 from
  // both taskkill runs there was no game to stop and the fix reports Nothing; with 0 it reports
  // Done.
  int taskkill_code = 128;
  os.programs->on_run = [&](const Command& command) -> std::optional<ToolRun> {
    if (command.program == fs::path(kSys + "\\ipconfig.exe"))
      return ToolRun{3, ""};
    return ToolRun{taskkill_code, ""};
  };
  EXPECT_EQ(apply_fix(*os.services(), Fix::DnsCache, std::nullopt).outcome,
            FixOutcome{FixOutcome::Failed{"ipconfig exit code 3"}});
  EXPECT_EQ(apply_fix(*os.services(), Fix::StopGame, std::nullopt).outcome,
            FixOutcome{FixOutcome::Nothing{}});
  taskkill_code = 0;
  EXPECT_EQ(apply_fix(*os.services(), Fix::StopGame, std::nullopt).outcome,
            FixOutcome{FixOutcome::Done{}});
  const auto runs = os.programs->runs();
  // One ipconfig run, then two StopGame calls that each run taskkill for two programs: 1 + 2 * 2 =
  // 5. Entries 1 and 2 belong to the first StopGame call, so the second program is tried even
  // after the first gave 128.
  ASSERT_EQ(runs.size(), 5U);
  EXPECT_EQ(runs[1].args, (std::vector<std::string>{"/F", "/IM", "DayZ_x64.exe"}));
  EXPECT_EQ(runs[2].args, (std::vector<std::string>{"/F", "/IM", "DayZ_BE.exe"}));

  EXPECT_EQ(apply_fix(*os.services(), Fix::ProtectionHistory, std::nullopt).outcome,
            FixOutcome{FixOutcome::Done{}});
  // Explorer sits one folder above the system folder. Path comparison is by text and does not
  // resolve "..", so the expected path has to keep it.
  EXPECT_EQ(os.programs->spawned().back().program,
            fs::path("C:\\Windows\\System32\\..\\explorer.exe"));
  EXPECT_EQ(os.programs->spawned().back().args,
            (std::vector<std::string>{"windowsdefender://protectionhistory"}));
}

// A tool that cannot be started says why, in the system's own words, with the system's real
// program starts and a system folder that holds no such tool.
TEST(AdminFixTest, AToolThatCannotStartSaysWhy) {
  FakeOs os;
  const TempDir system;
  os.machine->system = system.path();
  // Copies the fake bundle and swaps in just the real program starter, so the system folder still
  // comes from the fake machine.
  auto bundle = std::make_shared<OsServices>(*os.services());
  bundle->programs = system_os_services()->programs;
  EXPECT_EQ(apply_fix(*bundle, Fix::DnsCache, std::nullopt).outcome,
            FixOutcome{FixOutcome::Failed{"ipconfig.exe: could not be started: " +
                                          PlatformError::file_not_found().text}});
  // A taskkill that cannot start must not be mistaken for a game that is not running, which would
  // be reported as Nothing.
  EXPECT_EQ(apply_fix(*bundle, Fix::StopGame, std::nullopt).outcome,
            FixOutcome{FixOutcome::Failed{"taskkill.exe: could not be started: " +
                                          PlatformError::file_not_found().text}});
}

TEST(AdminFixTest, FirewallFixOnePromptPerSafeRule) {
  FakeOs os;
  const std::string game = "C:\\Games\\DayZ";
  // The third rule has a quote in its name. Inside name="..." it would end the name early and turn
  // the rest into further arguments, so that rule is skipped: three rules give two calls, and the
  // outcome is still Done.
  const std::string rules[] = {
      "v2.30|Action=Block|Active=TRUE|Dir=In|App=C:\\Games\\DayZ\\DayZ_x64.exe|Name=Block one|",
      "v2.30|Action=Block|Active=TRUE|Dir=Out|App=C:\\Games\\DayZ\\DayZ_BE.exe|Name=Block two|",
      "v2.30|Action=Block|Active=TRUE|Dir=In|App=C:\\Games\\DayZ\\DayZ_x64.exe|Name=Bad \"q|",
  };
  auto& values = os.registry_lists->keys[{RegistryRoot::LocalMachine,
                                          "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\"
                                          "Parameters\\FirewallPolicy\\FirewallRules"}];
  for (const std::string& rule : rules)
    values.emplace_back("{id}", test::registry_string(rule));
  core::GameInstall install;
  install.game_dir = game;
  EXPECT_EQ(apply_fix(*os.services(), Fix::Firewall, install).outcome,
            FixOutcome{FixOutcome::Done{}});
  const auto calls = os.elevation->calls();
  ASSERT_EQ(calls.size(), 2U);
  // Rule names need not be unique in the Windows firewall, so the direction and the program narrow
  // the change to the rule that was read.
  EXPECT_EQ(calls[0].arguments,
            "advfirewall firewall set rule name=\"Block one\" dir=in "
            "program=\"C:\\Games\\DayZ\\DayZ_x64.exe\" new action=allow");
  EXPECT_EQ(apply_fix(*os.services(), Fix::Firewall, std::nullopt).outcome,
            FixOutcome{FixOutcome::NoGame{}});
}

TEST(MoveFilesAsideTest, MovesDllsWithNumberedNamesAndRefusesALink) {
  TempDir dir;
  const fs::path game = dir / "game";
  write_file(game / "DXGI.DLL", "new");
  write_file(game / "readme.txt", "keep");
  // A folder with a library's name is not a file to move. It has to stay, and it must not make the
  // second run below report any work.
  fs::create_directories(game / "d3d9.dll");
  // DXGI.DLL and DXGI.DLL.1 are both taken in the target folder, so the file moved now has to end
  // up as DXGI.DLL.2 instead of replacing an earlier copy.
  write_file(game / "_disabled_by_launcher" / "DXGI.DLL", "old");
  write_file(game / "_disabled_by_launcher" / "DXGI.DLL.1", "older");
  EXPECT_EQ(move_files_aside(game), FixOutcome{FixOutcome::Done{}});
  EXPECT_FALSE(fs::exists(game / "DXGI.DLL"));
  EXPECT_TRUE(fs::exists(game / "_disabled_by_launcher" / "DXGI.DLL.2"));
  EXPECT_TRUE(fs::is_directory(game / "d3d9.dll"));
  EXPECT_EQ(move_files_aside(game), FixOutcome{FixOutcome::Nothing{}});
  EXPECT_EQ(move_files_aside(dir / "missing"), FixOutcome{FixOutcome::NoGame{}});

  const fs::path linked = dir / "linked";
  write_file(linked / "dinput8.dll", "x");
  fs::create_directories(dir / "elsewhere");
  // Making a link can fail, for lack of rights for instance, and then this part is left out.
  // Moving through the link would put the library outside the game folder, so the action refuses
  // before it moves anything.
  if (test::make_folder_link(dir / "elsewhere", linked / "_disabled_by_launcher")) {
    EXPECT_EQ(move_files_aside(linked),
              FixOutcome{FixOutcome::Failed{"_disabled_by_launcher is a link"}});
    EXPECT_TRUE(fs::exists(linked / "dinput8.dll"));
  }
}

class RelayTest : public ::testing::Test {
 protected:
  // Points the hosts path into the temporary folder, so the tests work on their own file and not
  // on the machine's.
  void SetUp() override { os.places->hosts = dir / "hosts"; }
  std::string decoded_script(const ElevatedCall& call) {
    const std::string prefix = "-NoProfile -NonInteractive -WindowStyle Hidden -EncodedCommand ";
    EXPECT_EQ(call.arguments.substr(0, prefix.size()), prefix);
    auto bytes = core::decode_base64_strict(call.arguments.substr(prefix.size()));
    std::string out;
    // EncodedCommand carries UTF-16LE in base64, so each character is two bytes, low byte first:
    // '$' arrives as 24 00. Keeping the low byte is enough while the script is ASCII. If decoding
    // fails, the loop does not run and the result is empty.
    for (std::size_t i = 0; bytes && i + 1 < bytes->size(); i += 2)
      out += static_cast<char>((*bytes)[i]);
    return out;
  }
  TempDir dir;
  FakeOs os;
};

TEST_F(RelayTest, DecisionsFromTheHostsFile) {
  const std::string ours =
      "203.0.113.80 cdn.battleye.com www.battleye.com battleye.com "
      "# KOVRA-Launcher";
  struct Case {
    std::optional<std::string> text;  // none: no hosts file
    // An address asks for the relay line to be present; none asks for it to be taken out.
    std::optional<std::string> address;
    bool runs;
  };
  // Nothing is started when the file already says what is wanted: the same address in our line,
  // whatever the line ending or the blanks around the address, or no line of ours when it should
  // go. The marker is compared with its case, so the line ending in kovra-launcher counts as the
  // user's and stays.
  const Case cases[] = {
      {std::nullopt, "203.0.113.80", true},
      {std::nullopt, std::nullopt, true},  // unreadable: the script decides
      {"127.0.0.1 localhost\n", std::nullopt, false},
      {"127.0.0.1 localhost\r\n" + ours + "\r\n", "203.0.113.80", false},
      {"127.0.0.1 localhost\n" + ours + "\n", " 203.0.113.80 ", false},
      {ours + "\n", "198.51.100.1", true},
      {ours + "\n", std::nullopt, true},
      {"1.2.3.4 cdn.battleye.com # kovra-launcher\n", std::nullopt, false},
      {"1.2.3.4 cdn.battleye.com\n", "203.0.113.80", true},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "hosts");
    if (c.text)
      write_file(dir / "hosts", *c.text);
    // The recorded calls add up over the cases, so each case looks at the difference. No hook is
    // set, and the fake's elevated start then counts as a success.
    const std::size_t before = os.elevation->calls().size();
    const AdminResult got = set_battleye_relay_hosts(*os.services(), c.address);
    EXPECT_EQ(os.elevation->calls().size() - before, c.runs ? 1U : 0U) << c.text.value_or("(none)");
    EXPECT_EQ(got.outcome,
              c.runs ? FixOutcome{FixOutcome::Done{}} : FixOutcome{FixOutcome::Nothing{}});
  }
}

TEST_F(RelayTest, ScriptCarriesOnlyTheCanonicalAddressAndReplacesWithABackup) {
  // The address is parsed and printed anew, so 2001:DB8:0:0:0:0:0:1 reaches the script as
  // 2001:db8::1. The caller's own text does not get into the quoted PowerShell string.
  EXPECT_EQ(set_battleye_relay_hosts(*os.services(), "2001:DB8:0:0:0:0:0:1").outcome,
            FixOutcome{FixOutcome::Done{}});
  const auto call = os.elevation->calls().at(0);
  EXPECT_EQ(call.program, fs::path(kSys + "\\WindowsPowerShell\\v1.0\\powershell.exe"));
  const std::string script = decoded_script(call);
  EXPECT_NE(script.find("$l += '2001:db8::1 cdn.battleye.com www.battleye.com battleye.com "
                        "# KOVRA-Launcher'; "),
            std::string::npos);
  // The dots are escaped so that they match a dot and not any character, and (?i:...) ignores case
  // for the host names alone.
  EXPECT_NE(script.find("(?i:cdn\\.battleye\\.com|www\\.battleye\\.com|battleye\\.com)"),
            std::string::npos);
  // Replace swaps the finished temporary file in and keeps the old one as the backup. Copying over
  // the hosts file could leave it half written if the script were interrupted, hence the check
  // that no Copy call appears.
  EXPECT_NE(script.find("[System.IO.File]::Replace($tmp, $p, $p + '.kovra.bak')"),
            std::string::npos);
  EXPECT_EQ(script.find("Copy("), std::string::npos);
  // Without an address the script adds no line, so it can just remove.
  EXPECT_EQ(relay_hosts_script(std::nullopt).find("$l += "), std::string::npos);
}

TEST_F(RelayTest, RefusedAddressAndElevatedOutcomes) {
  // Text that is not an address is refused before any prompt. It must not be treated like an
  // absent address, which would ask for the relay line to be removed.
  for (std::string_view bad : {"1.2.3", "1.2.3.4; rm", "", "::g"})
    EXPECT_EQ(set_battleye_relay_hosts(*os.services(), std::string(bad)).outcome,
              FixOutcome{FixOutcome::Failed{"invalid relay IP"}});
  EXPECT_TRUE(os.elevation->calls().empty());
  const std::optional<std::string> on = std::string(kBattleyeRelayAddress);
  os.elevation->on_run = [](const ElevatedCall&) { return ElevatedRun{ElevatedRun::Exited{1}}; };
  EXPECT_EQ(set_battleye_relay_hosts(*os.services(), on).outcome,
            FixOutcome{FixOutcome::Failed{"powershell exit code 1"}});
  os.elevation->on_run = [](const ElevatedCall&) {
    // The relay words this failure itself: "could not start: 5", where elevated_outcome writes
    // "could not start: error 5". Both wordings are fixed by tests.
    return ElevatedRun{ElevatedRun::NotStarted{5}};
  };
  EXPECT_EQ(set_battleye_relay_hosts(*os.services(), on).outcome,
            FixOutcome{FixOutcome::Failed{"powershell could not start: 5"}});
  os.elevation->on_run = [](const ElevatedCall&) { return ElevatedRun{ElevatedRun::TimedOut{}}; };
  EXPECT_EQ(set_battleye_relay_hosts(*os.services(), on).outcome,
            FixOutcome{FixOutcome::Unfinished{"powershell timed out"}});
}

TEST_F(RelayTest, ReadOnlyHostsFileKeepsEveryLineAndReportsTheFailure) {
  const std::string ours =
      "203.0.113.80 cdn.battleye.com www.battleye.com battleye.com # KOVRA-Launcher";
  // One text has CRLF endings, a comment and a blank line, the other has LF endings and a marker
  // in lower case, so a rewrite that tidies line endings or drops lines would show in the
  // comparison below.
  const std::string user_crlf = "# mine\r\n127.0.0.1 localhost\r\n\r\n10.0.0.2 nas.home\r\n";
  const std::string user_lf = "127.0.0.1 localhost\n1.2.3.4 cdn.battleye.com # kovra-launcher\n";
  struct Case {
    std::string text;
    std::optional<std::string> address;
    FixOutcome outcome;
  };
  const FixOutcome refused = FixOutcome::Failed{"powershell exit code 1"};
  const Case cases[] = {
      {user_crlf, "203.0.113.80", refused},
      {user_lf, "203.0.113.80", refused},
      {user_crlf + ours + "\r\n", "203.0.113.80", FixOutcome::Nothing{}},
      {user_lf + ours + "\n", "198.51.100.1", refused},
      {user_crlf + ours + "\r\n", std::nullopt, refused},
      {user_lf, std::nullopt, FixOutcome::Nothing{}},
  };
  const fs::path hosts = dir / "hosts";
  if (test::running_under_wine())
    GTEST_SKIP() << "Wine run as root opens a read-only file for writing, which Windows refuses";
  // The elevated script as Windows runs it: the new text has to replace the hosts file, which a
  // read-only file refuses, and the script then leaves with 1.
  os.elevation->on_run = [&](const ElevatedCall&) -> ElevatedRun {
    // Append mode asks for write access without emptying the file, so the probe cannot itself
    // destroy the text that is compared afterwards.
    const std::ofstream replaced(hosts, std::ios::binary | std::ios::app);
    return {ElevatedRun::Exited{replaced.is_open() ? 0U : 1U}};
  };
  for (const Case& c : cases) {
    fs::remove(hosts);
    write_file(hosts, c.text);
    fs::permissions(hosts, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::size_t before = os.elevation->calls().size();
    AdminResult got;
    {
      // Lives just as long as the action, whose call to on_run falls inside this scope; the setup
      // before it and the checks after it run outside.
      test::WithoutFileAccessOverride as_user;
      got = set_battleye_relay_hosts(*os.services(), c.address);
    }
    EXPECT_EQ(got.outcome, c.outcome) << c.text;
    // Nothing is decided from the file's text alone, so a read-only file that already fits causes
    // no prompt and no failure.
    EXPECT_EQ(os.elevation->calls().size() - before,
              std::holds_alternative<FixOutcome::Nothing>(c.outcome.value) ? 0U : 1U);
    const auto kept = read_file_limited(hosts, 1 << 20);
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ(**kept, c.text);
    EXPECT_EQ(fs::status(hosts).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Windows can refuse to delete a read-only file, which would break the remove in the next
    // round and the cleanup of the temporary folder.
    fs::permissions(hosts, fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST_F(RelayTest, HostsReadIsCappedAndLossy) {
  // The file is 1048577 bytes, one more than the 1048576 that are read. The cut falls inside the
  // two-byte character and leaves a lone C3, which becomes the replacement character EF BF BD:
  // 1048575 + 3 bytes of text.
  write_file(dir / "hosts", std::string(1048575, 'a') + "\xC3\xA9");
  auto text = read_hosts_file(*os.services());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->substr(text->size() - 3), "\xEF\xBF\xBD");
  EXPECT_EQ(text->size(), 1048575U + 3U);
  fs::remove(dir / "hosts");
  // A missing file gives no value and not an empty text, so the relay can tell unreadable from
  // having no line of ours.
  EXPECT_FALSE(read_hosts_file(*os.services()));
}

TEST(PcFactsTest, ServiceProgramAndEnvironmentReferences) {
  EXPECT_EQ(service_program("  \"C:\\Program Files\\BE\\BEService.exe\" -arg"),
            "C:\\Program Files\\BE\\BEService.exe");
  EXPECT_EQ(service_program("C:\\BE\\BESERVICE.EXE -arg"), "C:\\BE\\BESERVICE.EXE");
  // With no closing quote the rest of the line is taken as the program.
  EXPECT_EQ(service_program("\"C:\\unclosed"), "C:\\unclosed");
  FakeOs os;
  os.machine->env["USERPROFILE"] = "C:\\Users\\p";
  const auto services = os.services();
  EXPECT_EQ(expand_env_refs(*services, "%USERPROFILE%\\Documents"), "C:\\Users\\p\\Documents");
  EXPECT_EQ(expand_env_refs(*services, "%NOPE%\\x"), "%NOPE%\\x");
  EXPECT_EQ(expand_env_refs(*services, "100%"), "100%");
  // The first % has no name before the next one, so it is kept as text and the search goes on from
  // the second %, which opens USERPROFILE. Unknown names and a lone % also stay as written.
  EXPECT_EQ(expand_env_refs(*services, "%%USERPROFILE%"), "%C:\\Users\\p");
}

TEST(PcFactsTest, BattleyeServiceStates) {
  TempDir dir;
  write_file(dir / "BEService.exe", "x");
  // Quoted and followed by an argument, so the program has to be cut out of the command line
  // before the file can be found.
  const std::string present = "\"" + (dir / "BEService.exe").string() + "\" -a";
  const std::string gone = (dir / "gone.exe").string();
  FakeOs os;
  // Sets or erases the service's entry before asking, so no case sees the facts of the one before.
  auto state = [&](std::optional<ServiceFacts> facts) {
    if (facts)
      os.service_control->facts["BEService"] = *facts;
    else
      os.service_control->facts.erase("BEService");
    return battleye_service_state(*os.services());
  };
  using S = core::BattlEyeServiceState;
  EXPECT_EQ(state(std::nullopt), std::nullopt);
  EXPECT_EQ(state(ServiceFacts{ServiceFacts::Missing{}}), S::Missing);
  // The order of the checks shows here: Disabled wins although the program is gone, and in the
  // next case Broken wins although the state is the one that otherwise reads as Running.
  EXPECT_EQ(state(ServiceFacts{ServiceFacts::Found{ServiceConfig{kServiceDisabled, gone}, 4}}),
            S::Disabled);
  EXPECT_EQ(state(ServiceFacts{ServiceFacts::Found{ServiceConfig{3, gone}, 4}}), S::Broken);
  EXPECT_EQ(state(ServiceFacts{ServiceFacts::Found{ServiceConfig{3, present}, 4}}), S::Running);
  EXPECT_EQ(state(ServiceFacts{ServiceFacts::Found{ServiceConfig{3, present}, 2}}), S::Stopped);
  // Half the facts are not enough: without the state, or without the configuration, the answer is
  // unknown and not a guess.
  EXPECT_EQ(state(ServiceFacts{ServiceFacts::Found{ServiceConfig{3, present}, std::nullopt}}),
            std::nullopt);
  EXPECT_EQ(state(ServiceFacts{ServiceFacts::Found{std::nullopt, 4}}), std::nullopt);
}

}  // namespace
}  // namespace kovra::platform
