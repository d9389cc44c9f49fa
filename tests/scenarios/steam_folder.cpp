#include "tests/scenarios/steam_folder.h"

#include "tests/runtime/readiness/readiness_fixture.h"

#include <string>

namespace kovra::test::scenario {

std::filesystem::path write_steam_folder(const TempDir& dir, std::string_view relative) {
  const std::string at(relative);
  dir.write(at + "/steam.exe", "");
  dir.write(at + "/steam_api64.dll", "");
  dir.write(at + "/steamapps/appmanifest_221100.acf",
            "\"AppState\"\n{\n\t\"appid\"\t\"221100\"\n\t\"installdir\"\t\"DayZ\"\n"
            "\t\"StateFlags\"\t\"4\"\n}\n");
  dir.write(at + "/steamapps/common/DayZ/DayZ_BE.exe", "MZ");
  dir.write(at + "/steamapps/common/DayZ/DayZ_x64.exe",
            "MZ" + ReadinessFixture::product_version(ReadinessFixture::kGameVersion));
  dir.write(at + "/steamapps/common/DayZ/BattlEye/BEClient_x64.dll", "");
  dir.write(at + "/steamapps/workshop/appworkshop_221100.acf",
            "\"AppWorkshop\"\n{\n\t\"WorkshopItemsInstalled\"\n\t{\n\t}\n}\n");
  return dir / relative;
}

}  // namespace kovra::test::scenario
