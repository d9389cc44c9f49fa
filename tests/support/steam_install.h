#pragma once

// Steam's folder on a player's computer as the launcher reads it: Steam's own program and client
// library, and the game installed in Steam's library with its executable carrying a version.

#include <filesystem>
#include <string>
#include <string_view>

namespace kovra::test {

// The game's version that the fixtures install.
inline constexpr std::string_view kGameVersion = "1.26.159040";

// The game's executable as far as the launcher reads it: "MZ" and its version resource's
// "ProductVersion" with the version, UTF-16 texts.
[[nodiscard]] std::string game_executable(std::string_view version);

// Writes Steam's folder at `steam`: Steam's program and client library (empty), and in Steam's
// own library the game installed and up to date: its manifest, its anti-cheat starter, its
// executable of kGameVersion and BattlEye's client.
void write_steam_with_game(const std::filesystem::path& steam);

// A text inside a VDF file's quotes, as Steam writes it: backslashes and quotes escaped.
[[nodiscard]] std::string vdf_quoted(std::string_view text);

}  // namespace kovra::test
