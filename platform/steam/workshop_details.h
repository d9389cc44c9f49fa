#pragma once

// The Workshop's published details of the server's mods (time of the latest update and the id of
// the current content manifest), asked of the Steam Web API through the system's curl.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/json/value.h"
#include "platform/os/os_services.h"

namespace kovra::platform {

struct WorkshopItemDetails {
  std::optional<std::uint64_t> time_updated;  // Unix seconds
  std::optional<std::string> hcontent_file;   // the current content manifest id, decimal

  friend bool operator==(const WorkshopItemDetails&, const WorkshopItemDetails&) = default;
};

using WorkshopDetailsMap = std::map<std::string, WorkshopItemDetails>;

inline constexpr std::string_view kWorkshopDetailsAddress =
    "https://api.steampowered.com/ISteamRemoteStorage/GetPublishedFileDetails/v1/";

// curl's arguments for the ids; only ids that pass the Workshop id rule are put in the request.
[[nodiscard]] std::vector<std::string> workshop_details_arguments(std::span<const std::string> ids);

// The details by published file id, or none when no usable answer came. No ids (or none that is a
// Workshop id) gives an empty map without starting curl.
[[nodiscard]] std::optional<WorkshopDetailsMap> fetch_workshop_details(
    const OsServices& os, std::span<const std::string> ids);

// The details of the answer's body; none when it is not JSON or has no item array.
[[nodiscard]] std::optional<WorkshopDetailsMap> read_workshop_details_answer(std::string_view body);

// Adds the items that Steam answered with result 1; a later item of the same id wins.
void parse_published_file_details(const core::json::Array& items, WorkshopDetailsMap& out);

}  // namespace kovra::platform
