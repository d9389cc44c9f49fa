#pragma once

// The community site's plain JSON answers: played time ("api/game"), staff rights ("api/staff"),
// the account behind a sign-in key ("auth/me") and the key itself ("auth/launcher/token"). The
// per-server lists are kept as raw values and read one element at a time, so that one element
// that does not fit is dropped by its user while the rest is kept.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/error.h"
#include "core/json/value.h"

namespace kovra::core {

// The answer of "api/game". `game` null means no entries; anything else is read as `Game`.
struct RawPlayed {
  std::uint64_t format = 0;
  json::Value game;
  bool operator==(const RawPlayed&) const = default;
};

struct Game {
  std::vector<json::Value> servers;  // each read as RawPlayedEntry on its own
  bool operator==(const Game&) const = default;
};

struct RawPlayedEntry {
  std::string server;
  std::uint64_t played_seconds = 0;
  std::optional<std::string> last_seen;  // RFC 3339 UTC, checked by its user
  bool operator==(const RawPlayedEntry&) const = default;
};

// The answer of "api/staff".
struct RawStaffList {
  std::uint64_t format = 0;
  bool staff = false;  // false grants nothing, `superadmin` and `servers` included
  bool superadmin = false;
  std::vector<json::Value> servers;  // each read as RawStaffEntry on its own
  bool operator==(const RawStaffList&) const = default;
};

struct RawStaffEntry {
  std::string id;
  std::vector<std::string> categories;
  std::vector<std::string> actions;
  bool operator==(const RawStaffEntry&) const = default;
};

// The answer of "auth/me".
struct RawMeAnswer {
  std::uint64_t format = 0;
  bool signed_in = false;
  std::string steam_id;  // 17 decimal digits, checked by its user
  std::optional<std::string> name;
  std::optional<std::string> avatar;
  bool operator==(const RawMeAnswer&) const = default;
};

// The answer of "auth/launcher/token".
struct RawTokenAnswer {
  std::uint64_t format = 0;
  std::string key;  // the sign-in key, checked by its user
  bool operator==(const RawTokenAnswer&) const = default;
};

// The key is a secret: this log form shows only the format.
void log_form_append(std::string& out, const RawTokenAnswer& answer);

// First road, from the answer's body.
[[nodiscard]] std::expected<RawPlayed, json::Error> raw_played_from_bytes(std::string_view bytes);
[[nodiscard]] std::expected<RawStaffList, json::Error> raw_staff_list_from_bytes(
    std::string_view bytes);
[[nodiscard]] std::expected<RawMeAnswer, json::Error> raw_me_answer_from_bytes(
    std::string_view bytes);
[[nodiscard]] std::expected<RawTokenAnswer, json::Error> raw_token_answer_from_bytes(
    std::string_view bytes);

// Second road, for the values kept raw.
[[nodiscard]] std::expected<Game, json::Error> game_from_value(json::Value v);
[[nodiscard]] std::expected<RawPlayedEntry, json::Error> raw_played_entry_from_value(json::Value v);
[[nodiscard]] std::expected<RawStaffEntry, json::Error> raw_staff_entry_from_value(json::Value v);

}  // namespace kovra::core
