#include "tests/scenarios/steam_folder.h"

#include "tests/support/steam_install.h"

#include <string>

namespace kovra::test::scenario {

std::filesystem::path write_steam_folder(const TempDir& dir, std::string_view relative) {
  const std::string at(relative);
  write_steam_with_game(dir / relative);
  dir.write(at + "/steamapps/workshop/appworkshop_221100.acf",
            "\"AppWorkshop\"\n{\n\t\"WorkshopItemsInstalled\"\n\t{\n\t}\n}\n");
  return dir / relative;
}

}  // namespace kovra::test::scenario
