#include "tests/scenarios/steam_helper_child.h"

#include "tests/scenarios/steam_peer.h"

#include "core/steam/helper_protocol.h"
#include "platform/steam/helper_mode.h"
#include "platform/steam/steam_api.h"
#include "tests/support/fake_steam_library.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kovra::test::scenario {

namespace {

// Steam's side of the helper's conversation: between two passes it subscribes what was asked for,
// and puts every requested item into the Workshop folder and its manifest.
class SteamAtWork final : public platform::HelperIo {
 public:
  SteamAtWork(std::unique_ptr<platform::HelperIo> io, std::filesystem::path steam_dir)
      : io_(std::move(io)), steam_dir_(std::move(steam_dir)) {}

  bool start_input_watch() override { return io_->start_input_watch(); }
  void write_line(std::string_view line) override { io_->write_line(line); }
  bool input_ended() override { return io_->input_ended(); }

  void pause(std::chrono::milliseconds) override {
    FakeSteamScript& steam = fake_steam();
    for (const std::uint64_t item : steam.subscribed)
      if (!installed_.contains(item))
        steam.states[item] = {core::kItemSubscribed};
    std::vector<FakeCallback> results;
    for (const auto& [item, high] : steam.downloads) {
      if (installed_.insert(item).second) {
        install(item);
        steam.states[item] = {core::kItemSubscribed | core::kItemInstalled};
        results.push_back(download_result(platform::kGameAppNumber, item, 1));
      }
    }
    if (!results.empty())
      steam.frames.push_back(std::move(results));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

 private:
  void install(std::uint64_t item) {
    installed_mods_.push_back({.id = item,
                               .name = fmt::format("Mod {}", item),
                               .manifest = std::string(kDownloadedManifest)});
    write_workshop_items(steam_dir_, installed_mods_);
  }

  std::unique_ptr<platform::HelperIo> io_;
  std::filesystem::path steam_dir_;
  std::set<std::uint64_t> installed_;
  std::vector<WorkshopMod> installed_mods_;
};

}  // namespace

std::optional<int> run_as_steam_helper(int argc, char** argv) {
  if (argc < 3 || std::string_view(argv[1]) != platform::kWorkshopHelperFlag)
    return std::nullopt;
  const std::filesystem::path steam_dir = argv[2];
  std::vector<std::string_view> args(argv + 2, argv + argc);

  auto loader = std::make_shared<FakeLibraryLoader>();
  loader->libraries[steam_dir / "steam_api64.dll"] = make_fake_steam_library();
  auto os = std::make_shared<platform::OsServices>(*platform::system_os_services());
  os->steam_library = loader;
  SteamAtWork io(platform::standard_helper_io(), steam_dir);
  return platform::run_workshop_helper(*os, args, io);
}

}  // namespace kovra::test::scenario
