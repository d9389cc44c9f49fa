// The download helper's own run on the process's real standard streams, with the fake Steam client
// library in place of Steam's: "fake_steam_helper --workshop-helper <Steam folder> <item ids>".
// Every item downloads forever, so only the end of the input stops it (exit code 1).

#include <filesystem>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/steam/helper_protocol.h"
#include "platform/steam/helper_mode.h"
#include "tests/support/fake_steam_library.h"

int main(int argc, char** argv) {
  using namespace kovra;
  const std::vector<std::string_view> args(argv, argv + argc);
  if (args.size() < 3 || args[1] != platform::kWorkshopHelperFlag)
    return 5;
  const std::span<const std::string_view> rest = std::span(args).subspan(2);

  test::FakeSteamScript script;
  for (const auto id : core::helper_item_ids(rest.subspan(1)))
    script.states[id] = {core::kItemSubscribed | core::kItemDownloading};
  test::FakeOs os;
  os.steam_library->libraries[std::filesystem::path(rest.front()) / "steam_api64.dll"] =
      test::make_fake_steam_library(std::move(script));
  auto io = platform::standard_helper_io();
  return platform::run_workshop_helper(*os.services(), rest, *io);
}
