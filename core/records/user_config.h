#pragma once

// The player's own server list ("servers.json", edited by hand) and the server entry it shares
// with the built-in list. The launcher only reads the file; it writes nothing but a starter file
// (platform/storage/data_dir.h).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/error.h"

namespace kovra::core {

// How failures of the compiled-in list name it.
inline constexpr std::string_view kBuiltinServersFileName = "servers.json (built-in)";

inline constexpr std::uint16_t kDefaultQueryPort = 27016;
inline constexpr std::uint32_t kDefaultUpdateGraceMinutes = 60;

// One game server. Texts stay exactly as read; their limits are checked where entries are
// accepted, not here.
struct Server {
  std::string id;
  std::string name;
  std::string host;
  std::uint16_t port = 0;
  std::uint16_t query_port = kDefaultQueryPort;
  std::optional<std::string> password;
  std::optional<std::string> passport_key;
  std::uint64_t min_passport_revision = 0;
  std::uint32_t update_grace_minutes = kDefaultUpdateGraceMinutes;
  // Only catalog entries carry these two; they are never read from or written to a file.
  std::optional<std::string> passport_url;  // the address of the server's passport pointer
  std::optional<std::string> showcase_key;  // the key of the server's instance documents
  bool operator==(const Server&) const = default;
};

// The whole of "servers.json".
struct UserConfig {
  std::optional<std::string> profile_name;
  std::vector<Server> servers;
  bool operator==(const UserConfig&) const = default;
};

[[nodiscard]] std::expected<UserConfig, json::Error> user_config_from_bytes(std::string_view bytes);

// The built-in list: a JSON array of servers (not a UserConfig).
[[nodiscard]] std::expected<std::vector<Server>, json::Error> server_list_from_text(
    std::string_view text);

}  // namespace kovra::core
