#include "tests/scenarios/system_stand_ins.h"
#include "tests/support/temp_dir.h"

#include <fmt/format.h>

#include <signal.h>

#include <fstream>
#include <optional>
#include <string>

namespace kovra::test::scenario {

namespace {

// The first argument of a process, or none when it has gone.
std::optional<std::string> first_argument(const std::filesystem::path& proc_dir) {
  std::ifstream in(proc_dir / "cmdline", std::ios::binary);
  if (!in)
    return std::nullopt;
  std::string first;
  std::getline(in, first, '\0');
  return first;
}

}  // namespace

void place_waiting_program(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::copy_file("/bin/sleep", file, std::filesystem::copy_options::overwrite_existing);
}

void write_game_executable(const std::filesystem::path& game_dir,
                           std::string_view version_resource) {
  write_file(game_dir / "DayZ_x64.exe", version_resource);
}

void write_game_starter(const std::filesystem::path& game_dir, SteamPeer::Game behaviour,
                        const std::filesystem::path& reports) {
  // The anti-cheat starter hands over to a process that the system lists as the game.
  std::string body;
  switch (behaviour) {
    case SteamPeer::Game::StaysUp:
      body = "exec -a DayZ_x64.exe /bin/sleep 300";
      break;
    case SteamPeer::Game::ExitsEarly:
      body = "exec -a DayZ_x64.exe /bin/sleep 1";
      break;
    case SteamPeer::Game::Crashes:
      body =
          fmt::format("exec -a DayZ_x64.exe /bin/bash -c 'sleep 1; : > \"{}/$$\"; kill -SEGV $$'",
                      reports.string());
      break;
  }
  const auto starter = game_dir / "DayZ_BE.exe";
  write_file(starter, "#!/bin/bash\n" + body + "\n");
  std::filesystem::permissions(starter, std::filesystem::perms::owner_all);
}

void end_games_in(const std::filesystem::path& game_dir) {
  // Only the games the launcher started from this fixture: their working folder is its game folder.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::error_code link_ec;
    if (std::filesystem::read_symlink(entry.path() / "cwd", link_ec) != game_dir)
      continue;
    if (first_argument(entry.path()) == "DayZ_x64.exe")
      ::kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
  }
}

bool process_inside(std::uint32_t pid, const std::filesystem::path& root) {
  const std::filesystem::path proc = std::filesystem::path("/proc") / std::to_string(pid);
  std::error_code ec;
  const auto cwd = std::filesystem::read_symlink(proc / "cwd", ec);
  const auto first = first_argument(proc);
  const auto inside = [&](const std::filesystem::path& path) {
    const auto rel = path.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
  };
  return (!ec && inside(cwd)) || (first && inside(*first));
}

}  // namespace kovra::test::scenario
