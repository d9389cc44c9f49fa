#pragma once

// The programs a scenario runs in place of Steam and the game, and what it asks the system about
// processes: each system's own form (system_stand_ins_linux.cpp, system_stand_ins_win32.cpp).

#include "tests/scenarios/steam_peer.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kovra::test::scenario {

// Puts a program at `file` that waits as many seconds as its first argument says, so that a
// process of that file's name can run.
void place_waiting_program(const std::filesystem::path& file);

// Writes the game's executable "DayZ_x64.exe" into the game folder, carrying `version_resource`
// (the bytes of its version resource, as far as the launcher reads them).
void write_game_executable(const std::filesystem::path& game_dir,
                           std::string_view version_resource);

// Writes the game's anti-cheat starter "DayZ_BE.exe" into the game folder: started, it hands over
// to a process that the system lists as "DayZ_x64.exe", which behaves as asked; a crashing one
// first leaves an empty file named by its process id in `reports`.
void write_game_starter(const std::filesystem::path& game_dir, SteamPeer::Game behaviour,
                        const std::filesystem::path& reports);

// Ends the games that run from this game folder.
void end_games_in(const std::filesystem::path& game_dir);

// Whether the process runs a program that lies below `root`, or works in a folder below it.
[[nodiscard]] bool process_inside(std::uint32_t pid, const std::filesystem::path& root);

}  // namespace kovra::test::scenario
