// The system places on Windows: which program opens an address or a text file, and that the
// address or file reaches it as one argument.

#include <windows.h>
// After windows.h.
#include <shellapi.h>

#include <gtest/gtest.h>

#include "platform/base/win32/utf16.h"
#include "platform/os/programs.h"
#include "platform/os/win32/facilities.h"
#include "tests/support/admin_tool.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/temp_dir.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;

const SystemPlaces& win32_places() {
  return *system_os_services()->places;
}

fs::path system32_program(std::string_view name) {
  return windows_system_folder().value() / to_utf16(name);
}

TEST(Win32Places, AddressesGoToTheUrlHandlerOfRundll32) {
  for (const std::string_view address :
       {"https://example.org/news?id=1&lang=en", "steam://rungameid/221100",
        "discord://-/channels/1/2", "https://"}) {
    EXPECT_EQ(win32_places().open_with_handler(address),
              (Command{system32_program("rundll32.exe"),
                       {"url.dll,FileProtocolHandler", std::string(address)},
                       std::nullopt}))
        << address;
  }
}

// rundll32 hands its rest on unparsed, so a text that would need quoting is no one argument; a
// path, a drive-letter "scheme" or a bare name would be run rather than opened.
TEST(Win32Places, ANonAddressIsNotHandedToTheHandler) {
  for (const std::string_view target :
       {"", "https://a b", "https://a\"b", "https://a\tb", "https://a\nb", "https://a\x7f",
        "C:\\Windows\\System32\\calc.exe", "c://Windows/System32/calc.exe", "calc.exe",
        "-https://x", "://x", "1https://x", "ht_tp://x", "steam:rungameid/1"}) {
    EXPECT_EQ(win32_places().open_with_handler(target), std::nullopt) << target;
  }
}

TEST(Win32Places, OnlyAFullPathGoesToNotepad) {
  for (const std::wstring_view file :
       {L"C:\\Users\\A B\\AppData\\Roaming\\kovra\\servers.json", L"\\\\host\\share\\s.json",
        L"C:\\Users\\\u00e9\\servers.json", L"c:/Users/servers.json"}) {
    EXPECT_EQ(win32_places().open_in_text_editor(fs::path(file)),
              (Command{system32_program("notepad.exe"), {to_utf8(file)}, std::nullopt}))
        << to_utf8(file);
  }
  for (const std::wstring_view file :
       {L"/p", L"/pt x", L"//host/share/s.json", L"\\\\\\x", L"servers.json", L"\\servers.json",
        L"C:servers.json", L"C:", L""}) {
    EXPECT_EQ(win32_places().open_in_text_editor(fs::path(file)), std::nullopt) << to_utf8(file);
  }
}

// Each command started for real, with a stand-in in the program's place: notepad's file is one
// argument however many blanks its path holds, and the address is all that rundll32 hands on.
TEST(Win32Places, TheTargetStaysOneArgument) {
  const test::TempDir dir;
  const fs::path stand_in = dir / "stand-in.exe";
  test::install_admin_tool(stand_in, dir.path(), "record seen.txt\n");
  const auto run = [&](Command command) {
    command.program = stand_in;
    command.working_dir = dir.path();
    fs::remove(dir / "seen.txt");
    const auto ended = system_os_services()->programs->run_hidden(command);
    EXPECT_TRUE(ended && ended->exit_code == 0);
    std::string line = dir.read("seen.txt");
    if (line.ends_with('\n'))
      line.pop_back();
    return line;
  };

  const auto editor = win32_places().open_in_text_editor(dir / "a  b & c ^d.json");
  ASSERT_TRUE(editor);
  const std::wstring line = to_utf16(run(*editor));
  int count = 0;
  wchar_t** argv = ::CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(count, 2) << to_utf8(line);
  EXPECT_EQ(to_utf8(argv[1]), editor->args.at(0));
  ::LocalFree(argv);

  const std::string address = "https://example.org/a?b=c&d=%22e%22";
  const auto handler = win32_places().open_with_handler(address);
  ASSERT_TRUE(handler);
  EXPECT_TRUE(run(*handler).ends_with(" url.dll,FileProtocolHandler " + address));
}

// App links whose scheme has a handler key (read through the registry seam, here a fake one) go to
// the URL handler; others fall back to their https address.
TEST(Win32Places, AppLinksOpenThroughTheUrlHandler) {
  test::FakeOs fake;
  auto bundle = std::make_shared<OsServices>(*fake.services());
  bundle->places = system_os_services()->places;
  fake.registry->add_key(RegistryRoot::ClassesRoot, "steam\\shell\\open\\command");
  ASSERT_TRUE(open_link(*bundle, "steam://connect/203.0.113.5:2302", "https://example.org/s"));
  ASSERT_TRUE(open_link(*bundle, "discord://-/channels/1/2", "https://discord.com/x"));
  EXPECT_EQ(
      fake.programs->spawned(),
      (std::vector<Command>{{system32_program("rundll32.exe"),
                             {"url.dll,FileProtocolHandler", "steam://connect/203.0.113.5:2302"},
                             std::nullopt},
                            {system32_program("rundll32.exe"),
                             {"url.dll,FileProtocolHandler", "https://discord.com/x"},
                             std::nullopt}}));
}

}  // namespace
}  // namespace kovra::platform
