#include "tests/support/steam_install.h"

#include "tests/support/temp_dir.h"

namespace kovra::test {

std::string game_executable(std::string_view version) {
  std::string out = "MZ";
  for (const std::string_view text : {std::string_view("ProductVersion"), version}) {
    for (const char c : text)
      out += {c, '\0'};
    out.append(2, '\0');
  }
  return out;
}

void write_steam_with_game(const std::filesystem::path& steam) {
  write_file(steam / "steam.exe", "");
  write_file(steam / "steam_api64.dll", "");
  write_file(steam / "steamapps/appmanifest_221100.acf",
             "\"AppState\"\n{\n\t\"appid\"\t\"221100\"\n\t\"installdir\"\t\"DayZ\"\n"
             "\t\"StateFlags\"\t\"4\"\n}\n");
  const auto game = steam / "steamapps/common/DayZ";
  write_file(game / "DayZ_BE.exe", "MZ");
  write_file(game / "DayZ_x64.exe", game_executable(kGameVersion));
  write_file(game / "BattlEye/BEClient_x64.dll", "");
}

std::string vdf_quoted(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\' || c == '"')
      out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace kovra::test
