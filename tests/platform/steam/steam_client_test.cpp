/*
 * Checks how Steam is found and observed through the operating system: its folder, its active
 * user, and the running processes and windows of Steam and the game. Registry values are raw bytes
 * with a type, built by utf16 or written out byte by byte, and the folder and user lookups read
 * them through a fake registry. SteamFolder joins that registry with real temporary folders, since
 * a registry path counts just when steam.exe is there. The later tests set process and window
 * lists in FakeOs.
 */
#include "platform/steam/steam_client.h"

#include <gtest/gtest.h>

#include "platform/os/tasklist.h"
#include "platform/storage/files.h"
#include "tests/support/code_points.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

using test::FakeOs;
using test::TempDir;
using namespace std::string_view_literals;

// Writes the low byte first, as Windows stores registry text, whatever the byte order of the
// machine running the test: "S" becomes 53 00.
std::string utf16(std::u16string_view text) {
  std::string out;
  for (const char16_t unit : text) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

// The sv suffix keeps the zeros inside the literals, which a plain literal would end at. Closing
// zeros are dropped, a zero between two strings becomes a line break, and %HOME% is left as it
// stands. Half a surrogate pair turns into the replacement character, while a full pair becomes
// one four-byte character.
TEST(RegistryText, DecodesTheStringTypes) {
  EXPECT_EQ(registry_text({kRegSz, utf16(u"C:\\Steam\0\0"sv)}), "C:\\Steam");
  EXPECT_EQ(registry_text({kRegExpandSz, utf16(u"%HOME%\\Steam"sv)}), "%HOME%\\Steam");
  EXPECT_EQ(registry_text({kRegMultiSz, utf16(u"a\0b\0\0"sv)}), "a\nb");
  EXPECT_EQ(registry_text({kRegSz, utf16(u"ab"sv) + "x"}), "ab") << "an odd last byte is ignored";
  EXPECT_EQ(registry_text({kRegSz, utf16(u"a\xD800z"sv)}), "a\xEF\xBF\xBDz");
  EXPECT_EQ(registry_text({kRegSz, utf16(u"\xD83D\xDE00"sv)}), "\xF0\x9F\x98\x80");
  EXPECT_FALSE(registry_text({kRegDword, "abcd"}));
}

class SteamFolder : public ::testing::Test {
 protected:
  // Goes through UTF-16, so a folder name in another script reaches the registry unharmed. No
  // closing zero is stored, which the reader accepts.
  void set_steam_path(const std::filesystem::path& path) {
    os.registry->set(RegistryRoot::CurrentUser, "Software\\Valve\\Steam", "SteamPath",
                     {kRegSz, utf16(std::u16string(path.u16string()))});
  }
  TempDir dir;
  FakeOs os;
};

TEST_F(SteamFolder, RegistryFolderWithoutSteamExeFallsBackToTheDefault) {
  dir.write("registry/readme.txt", "");
  dir.write("default/steam.exe", "");
  // Both folders exist, but the one in the registry has no steam.exe yet. Once the file is there,
  // the registry wins over the default.
  set_steam_path(dir / "registry");
  os.places->steam_default = dir / "default";
  EXPECT_EQ(find_steam_dir(*os.services()), dir / "default");

  dir.write("registry/steam.exe", "");
  EXPECT_EQ(find_steam_dir(*os.services()), dir / "registry");
}

TEST_F(SteamFolder, RegistryFolderInAnotherScriptIsFound) {
  // The name joins a Latin letter with an accent and a Chinese character, so a conversion through
  // a Western 8-bit code page would lose part of it.
  const std::filesystem::path steam = dir.path() / text_path(test::chars(U"J\u00FCrgen \u4E2D"));
  test::write_file(steam / "steam.exe", "");
  set_steam_path(steam);
  os.places->steam_default = dir / "nowhere";
  EXPECT_EQ(find_steam_dir(*os.services()), steam);
}

TEST_F(SteamFolder, NoneWhenNeitherFolderHasSteamExeAsAFile) {
  // Here steam.exe is a folder, so a check for mere existence would wrongly accept it.
  std::filesystem::create_directories(dir / "registry/steam.exe");
  set_steam_path(dir / "registry");
  os.places->steam_default = dir / "nowhere";
  EXPECT_FALSE(find_steam_dir(*os.services()));
}

// An empty or relative SteamPath would otherwise take a "steam.exe" planted in the current folder
// for Steam, and start it.
TEST_F(SteamFolder, RegistryFolderMustBeAbsolute) {
  dir.write("steam.exe", "");
  dir.write("sub/steam.exe", "");
  // The current folder belongs to the whole process, so it must be put back for the tests that
  // follow. EXPECT_FALSE does not leave the test on failure, so the last line is still reached.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  os.places->steam_default = dir / "nowhere";
  for (const char* stored : {"", "sub", "./sub"}) {
    set_steam_path(stored);
    EXPECT_FALSE(find_steam_dir(*os.services())) << '"' << stored << '"';
  }
  std::filesystem::current_path(before);
}

TEST_F(SteamFolder, FolderFromTheSettingComesFirst) {
  dir.write("default/steam.exe", "");
  // A folder holding steam.sh in place of steam.exe is accepted as well; a folder from the setting
  // that does not exist falls back to the default.
  dir.write("linux/steam.sh", "");
  os.places->steam_default = dir / "default";
  EXPECT_EQ(find_steam_dir(*os.services(), dir / "linux"), dir / "linux");
  EXPECT_EQ(find_steam_dir(*os.services(), dir / "missing"), dir / "default");
}

TEST_F(SteamFolder, ShutdownRunsSteamExeWithOneArgument) {
  const Command command = shutdown_steam_command(dir.path());
  EXPECT_EQ(command.program, dir / "steam.exe");
  EXPECT_EQ(command.args, std::vector<std::string>{"-shutdown"});
}

TEST_F(SteamFolder, ActiveUserReadsFourByteDwordsOnly) {
  struct Case {
    RegistryValue value;
    std::optional<std::uint32_t> user;
  };
  // 12345 is 0x3039, stored as 39 30 00 00 or, in the big-endian type, as 00 00 30 39. The lengths
  // are given because the bytes contain zeros. The right number in eight bytes, in two bytes or
  // under a text type gives no user.
  const std::vector<Case> cases = {
      {{kRegDword, std::string("\x39\x30\x00\x00", 4)}, 12345},
      {{kRegDwordBigEndian, std::string("\x00\x00\x30\x39", 4)}, 12345},
      {{kRegQword, std::string("\x39\x30\x00\x00\x00\x00\x00\x00", 8)}, std::nullopt},
      {{kRegDword, std::string("\x39\x30", 2)}, std::nullopt},
      {{kRegSz, std::string("\x39\x30\x00\x00", 4)}, std::nullopt},
  };
  for (const auto& c : cases) {
    os.registry->set(RegistryRoot::CurrentUser, "Software\\Valve\\Steam\\ActiveProcess",
                     "ActiveUser", c.value);
    EXPECT_EQ(active_steam_user(*os.services()), c.user) << c.value.type;
  }
}

TEST_F(SteamFolder, SignInStateCombinesRegistryAndLog) {
  // The folder holds no log here, so the registry value decides alone: absent is Unknown, 0 is
  // signed out with a span of 15 seconds, and another number is signed in.
  EXPECT_EQ(steam_sign_in_state(*os.services(), dir.path()),
            core::SteamSignInState{core::SteamSignInState::Unknown{}});

  os.registry->set(RegistryRoot::CurrentUser, "Software\\Valve\\Steam\\ActiveProcess", "ActiveUser",
                   {kRegDword, std::string("\x00\x00\x00\x00", 4)});
  EXPECT_EQ(steam_sign_in_state(*os.services(), dir.path()),
            core::SteamSignInState{core::SteamSignInState::SignedOut{std::chrono::seconds(15)}});

  os.registry->set(RegistryRoot::CurrentUser, "Software\\Valve\\Steam\\ActiveProcess", "ActiveUser",
                   {kRegDword, std::string("\x07\x00\x00\x00", 4)});
  EXPECT_EQ(steam_sign_in_state(*os.services(), dir.path()),
            core::SteamSignInState{core::SteamSignInState::SignedIn{}});
}

// Takes one name per line, whether it ends in CRLF or LF. A line without quotes gives nothing, and
// a quote that is never closed takes the rest of its line.
TEST(Tasklist, TakesTheFirstQuotedField) {
  const std::string output =
      "\"Steam.exe\",\"1234\",\"Console\",\"1\",\"50,000 K\"\r\n"
      "\"STEAM.EXE\",\"99\"\n"
      "no quotes here\n"
      "lone \"tail\n";
  EXPECT_EQ(parse_tasklist_output(output),
            (std::vector<std::string>{"Steam.exe", "STEAM.EXE", "tail"}));
  EXPECT_TRUE(parse_tasklist_output("INFO: No tasks\r\n").empty());
}

TEST(RunningProcesses, NamesAreLoweredAndMatchedWithoutCase) {
  FakeOs os;
  // The last name shows that lowering goes beyond ASCII. The game's own image must not count as
  // the BattlEye launcher, and the final check passes a name that was not lowered first.
  os.processes->images = std::optional<std::vector<std::string>>{
      std::vector<std::string>{"Steam.exe", "DayZ_x64.exe", "ÄPFEL.EXE"}};
  auto running = list_running_processes(*os.services());
  ASSERT_TRUE(running);
  EXPECT_EQ(*running, (std::vector<std::string>{"steam.exe", "dayz_x64.exe", "äpfel.exe"}));
  EXPECT_TRUE(is_steam_process(*running));
  EXPECT_TRUE(is_game_process(*running));
  EXPECT_FALSE(is_battleye_launcher_process(*running));
  EXPECT_TRUE(is_battleye_launcher_process({"DayZ_BE.exe"}));
}

TEST(RunningProcesses, NoListOrAnEmptyOneIsNone) {
  FakeOs os;
  // An empty list is treated like a failed one. Returned as a list, it would tell callers that
  // neither Steam nor the game is running.
  os.processes->images = std::optional<std::vector<std::string>>{std::vector<std::string>{}};
  EXPECT_FALSE(list_running_processes(*os.services()));
  os.processes->images = std::optional<std::vector<std::string>>{std::nullopt};
  EXPECT_FALSE(list_running_processes(*os.services()));
}

TEST(GameWindow, StatesFromProcessesAndWindows) {
  FakeOs os;
  os.processes->processes =
      std::vector<ProcessEntry>{{10, "DayZ_x64.exe"}, {11, "steam.exe"}, {12, "dayz_x64.exe"}};
  // The image name is matched without case, so 10 and 12 are both the game and 11 is not.
  EXPECT_EQ(find_process_ids(*os.services(), kGameImage), (std::vector<std::uint32_t>{10, 12}));

  struct Case {
    std::vector<WindowEntry> windows;
    GameWindowState state;
  };
  // The first flag decides whether a window counts at all, and the second marks it as hung.
  // Steam's hung window under process 11 does not matter, while one hung window among the game's
  // processes outweighs a fine one.
  const std::vector<Case> cases = {
      {{}, GameWindowState::NoWindow},
      {{{10, false, true}, {11, true, true}}, GameWindowState::NoWindow},
      {{{10, true, false}}, GameWindowState::Fine},
      {{{10, true, false}, {12, true, true}}, GameWindowState::Hung},
  };
  for (const auto& c : cases) {
    os.processes->windows = c.windows;
    EXPECT_EQ(game_window_state(*os.services(), kGameImage), c.state)
        << core::game_window_state_name(c.state);
  }

  // A list without the game is a definite NoProcess; no list at all gives no value, so the two
  // must be told apart.
  os.processes->processes = std::vector<ProcessEntry>{{11, "steam.exe"}};
  EXPECT_EQ(game_window_state(*os.services(), kGameImage), GameWindowState::NoProcess);
  os.processes->processes = std::nullopt;
  EXPECT_FALSE(game_window_state(*os.services(), kGameImage));
  EXPECT_FALSE(find_process_ids(*os.services(), kGameImage));
}

}  // namespace
}  // namespace kovra::platform
