#pragma once

// The player's staff rights as the community site states them ("api/staff"), and the rights on
// one server that the snapshot shows.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/community/site_answer.h"
#include "core/snapshot/community.h"

namespace kovra::core {

struct StaffEntry {
  std::string id;                       // a server id
  std::vector<std::string> categories;  // as the site sent them: untrimmed, in order
  std::vector<std::string> actions;
  bool operator==(const StaffEntry&) const = default;
};

struct StaffDocument {
  std::vector<StaffEntry> entries;  // in the site's order, ids unique
  bool superadmin = false;
  bool operator==(const StaffDocument&) const = default;
};

// The site's answer to "api/staff".
using StaffAnswer = SiteAnswer<StaffDocument>;

// The site's base address (ending in "/") followed by "api/staff".
[[nodiscard]] std::string staff_api_path(std::string_view site_base);

// A bad server entry costs only that entry; the first of two entries with one id wins.
[[nodiscard]] StaffAnswer read_staff_document(std::uint16_t status, std::string_view body);

// At most 64 distinct texts, each not blank, at most 64 characters, and free of control and
// bidirectional formatting characters.
[[nodiscard]] bool check_text_list(std::span<const std::string> texts);

// The rights on `server_id`; a super administrator has rights on every server.
[[nodiscard]] std::optional<Staff> staff_for_server(const StaffDocument& document,
                                                    std::string_view server_id);

}  // namespace kovra::core
