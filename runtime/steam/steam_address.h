#pragma once

// Handing Steam one of its own steam:// addresses: a mod's Workshop page, the game's file check,
// the download list. The address reaches "steam.exe" as one argument, and only in one of these
// forms, so nothing a caller passes can add arguments or another address.

#include "core/snapshot/problem.h"
#include "runtime/steam/steam_port.h"

#include <asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

inline constexpr std::string_view kGameAppId = "221100";

class SteamAddress {
 public:
  // "steam://url/CommunityFilePage/<id>"; none unless `id` is a Workshop id.
  [[nodiscard]] static std::optional<SteamAddress> workshop_page(std::string_view id);
  // "steam://validate/221100".
  [[nodiscard]] static SteamAddress validate_game();
  // "steam://open/downloads".
  [[nodiscard]] static SteamAddress downloads();

  [[nodiscard]] const std::string& text() const { return text_; }
  bool operator==(const SteamAddress&) const = default;

 private:
  explicit SteamAddress(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Finds Steam and starts "steam.exe" with the address, under the Steam start lock. Nothing on a
// start; otherwise the failure on behalf of `action` (logged, except STEAM_NOT_FOUND). A start
// leaves no trace in the state or the log.
[[nodiscard]] asio::awaitable<std::expected<void, core::Problem>> open_steam_url(
    SteamPort port, SteamAddress address, core::Action action);

}  // namespace kovra::runtime
