#include "tests/scenarios/steam_peer.h"

#include "tests/scenarios/harness.h"
#include "tests/scenarios/system_stand_ins.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <functional>

namespace kovra::test::scenario {

namespace {

// The "Application Error" record Windows writes for a game that crashed in a graphics driver.
platform::EventStep game_crash_record(std::uint32_t pid) {
  return {platform::EventStep::Record{fmt::format(
      "<Event><System><Provider Name='Application Error'/><EventID>1000</EventID></System>"
      "<EventData><Data Name='AppName'>DayZ_x64.exe</Data>"
      "<Data Name='ModuleName'>{}</Data><Data Name='ExceptionCode'>c0000005</Data>"
      "<Data Name='ProcessId'>{:#x}</Data></EventData></Event>",
      kCrashModule, pid)}};
}

}  // namespace

void write_workshop_items(const std::filesystem::path& steam_dir,
                          const std::vector<WorkshopMod>& mods) {
  std::string manifest = "\"AppWorkshop\"\n{\n\t\"WorkshopItemsInstalled\"\n\t{\n";
  for (const auto& mod : mods) {
    manifest += fmt::format("\t\t\"{}\"\n\t\t{{\n\t\t\t\"manifest\"\t\"{}\"\n\t\t}}\n", mod.id,
                            mod.manifest);
    const auto content = steam_dir / fmt::format("steamapps/workshop/content/221100/{}", mod.id);
    write_file(content / "addons/mod.pbo", "pbo");
    write_file(content / "meta.cpp", fmt::format("name = \"{}\";\n", mod.name));
  }
  manifest += "\t}\n}\n";
  write_file(steam_dir / "steamapps/workshop/appworkshop_221100.acf", manifest);
}

SteamPeer::SteamPeer(Harness& h) : folder_(h.dir / "steam") {
  // "steam.exe" is a program that waits, so that a process of that name can run.
  place_waiting_program(folder_ / "steam.exe");
  write_file(folder_ / "steam_api64.dll", "");
  write_file(folder_ / "steamapps/appmanifest_221100.acf",
             "\"AppState\"\n{\n\t\"appid\"\t\"221100\"\n\t\"installdir\"\t\"DayZ\"\n"
             "\t\"StateFlags\"\t\"4\"\n\t\"BytesToDownload\"\t\"0\"\n}\n");
  set_game(Game::StaysUp);
  write_game_executable(game_dir(), game_executable(kGameVersion));
  write_file(game_dir() / "BattlEye/BEClient_x64.dll", "");
  h.windows.registry->set(
      platform::RegistryRoot::CurrentUser, "Software\\Valve\\Steam\\ActiveProcess", "ActiveUser",
      platform::RegistryValue{platform::kRegDword, std::string("\x07\0\0\0", 4)});
  h.steam_dir = folder_;
  // The system's error reporting: a crashed game leaves a report named by its process id, which
  // the event log then holds as the game's record.
  std::filesystem::create_directories(crash_reports());
  h.windows.event_log->channels.try_emplace("Application");
  h.windows.event_log->arriving = [reports = crash_reports()](std::string_view channel) {
    std::vector<std::uint32_t> pids;
    std::error_code ec;
    if (channel == "Application")
      for (const auto& entry : std::filesystem::directory_iterator(reports, ec))
        pids.push_back(static_cast<std::uint32_t>(std::stoul(entry.path().filename().string())));
    std::ranges::sort(pids, std::greater{});
    std::vector<platform::EventStep> records;
    for (const auto pid : pids)
      records.push_back(game_crash_record(pid));
    return records;
  };
  h.on_curl = [mutex = mutex_, published = published_](const platform::Command&) {
    std::lock_guard lock(*mutex);
    std::vector<std::string> parts;
    for (const auto& mod : *published)
      parts.push_back(fmt::format(R"({{"publishedfileid":"{}","result":1,"hcontent_file":"{}",)"
                                  R"("time_updated":1700000000}})",
                                  mod.id, mod.manifest));
    return std::optional<platform::ToolRun>(platform::ToolRun{
        0, fmt::format(R"({{"response":{{"result":1,"publishedfiledetails":[{}]}}}})",
                       fmt::join(parts, ","))});
  };
}

SteamPeer::~SteamPeer() {
  stop();
  end_game();
}

void SteamPeer::end_game() {
  end_games_in(game_dir());
}

std::filesystem::path SteamPeer::game_dir() const {
  return folder_ / "steamapps/common/DayZ";
}

void SteamPeer::start() {
  if (!process_)
    process_ =
        std::make_unique<Program>(std::vector<std::string>{(folder_ / "steam.exe").string(), "600"},
                                  EnvChanges{}, folder_ / "steam.out");
}

void SteamPeer::stop() {
  process_.reset();
}

void SteamPeer::set_game(Game behaviour) {
  write_game_starter(game_dir(), behaviour, crash_reports());
}

void SteamPeer::publish(const std::vector<WorkshopMod>& mods) {
  std::lock_guard lock(*mutex_);
  *published_ = mods;
}

void SteamPeer::install(const std::vector<WorkshopMod>& mods) {
  installed_.insert(installed_.end(), mods.begin(), mods.end());
  write_workshop_items(folder_, installed_);
}

}  // namespace kovra::test::scenario
