#pragma once

// Steam as the launcher meets it on a player's computer: a Steam folder with the game installed
// (its anti-cheat starter, its executable carrying a version, the BattlEye folder), the registry's
// signed-in account, a running process named "steam.exe", the Workshop folder with the mods
// installed so far, and the Steam Web API's answer about those mods.

#include "tests/support/programs.h"
#include "tests/support/steam_install.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test::scenario {

class Harness;

// The faulting module of the record the system writes when the game crashes: NVIDIA's driver.
inline constexpr std::string_view kCrashModule = "nvwgf2umx.dll";

struct WorkshopMod {
  std::uint64_t id = 0;
  std::string name{};
  std::string manifest = "5550001";  // the content version Steam holds and the Web API reports
};

// The Workshop folder holding these mods (content and "meta.cpp") and a manifest listing them, as
// Steam leaves it after downloading them.
void write_workshop_items(const std::filesystem::path& steam_dir,
                          const std::vector<WorkshopMod>& mods);

class SteamPeer {
 public:
  // Lays out the Steam folder below the harness's temporary folder and tells the harness about it
  // (the Steam folder setting, the registry, the Web API). Call before the harness starts.
  explicit SteamPeer(Harness& h);
  SteamPeer(const SteamPeer&) = delete;
  SteamPeer& operator=(const SteamPeer&) = delete;
  ~SteamPeer();

  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }
  [[nodiscard]] std::filesystem::path game_dir() const;

  // A process named "steam.exe" runs until stop() or the end of the scenario.
  void start();
  void stop();

  // How the game behaves when the launcher starts it: stays up (for a few minutes), exits soon by
  // itself, or crashes soon (and the system's event log then holds an "Application Error" record
  // of its process, faulting in kCrashModule).
  enum class Game : std::uint8_t { StaysUp, ExitsEarly, Crashes };
  void set_game(Game behaviour);
  // Ends the games started from this Steam folder that still run.
  void end_game();

  // The mods that the Web API knows, with their current content versions.
  void publish(const std::vector<WorkshopMod>& mods);
  // Puts the mods into the Workshop folder and its manifest, as Steam does after a download.
  void install(const std::vector<WorkshopMod>& mods);

 private:
  [[nodiscard]] std::filesystem::path crash_reports() const { return folder_ / "crash-reports"; }

  std::filesystem::path folder_;
  std::unique_ptr<Program> process_;
  std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<WorkshopMod>> published_ =
      std::make_shared<std::vector<WorkshopMod>>();
  std::vector<WorkshopMod> installed_;
};

}  // namespace kovra::test::scenario
