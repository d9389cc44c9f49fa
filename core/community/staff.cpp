/*
 * Reads the site's staff answer into a checked StaffDocument, then answers from it what a player
 * may do on one server. A bad document fails as a whole, while a bad server entry is dropped
 * alone. Ids in the result are unique, which lets staff_for_server stop at the first match.
 */
#include "core/community/staff.h"

#include <algorithm>
#include <set>

#include "core/catalog/server.h"
#include "core/community/text_checks.h"
#include "core/records/site.h"

namespace kovra::core {
namespace {

constexpr std::size_t kMaxStaffTexts = 64;
constexpr std::size_t kMaxStaffTextChars = 64;

}  // namespace

std::string staff_api_path(std::string_view site_base) {
  return std::string(site_base) + "api/staff";
}

StaffAnswer read_staff_document(std::uint16_t status, std::string_view body) {
  if (status == 401)
    return {StaffAnswer::NotSignedIn{}};
  if (status != 200)
    return {StaffAnswer::Failed{}};
  auto list = raw_staff_list_from_bytes(body);
  if (!list || list->format != 1)
    return {StaffAnswer::Failed{}};
  StaffDocument document;
  // Not being staff is a successful reading; the superadmin flag and servers sent with it are
  // ignored.
  if (!list->staff)
    return {std::move(document)};
  document.superadmin = list->superadmin;
  for (json::Value& value : list->servers) {
    auto entry = raw_staff_entry_from_value(std::move(value));
    // The first valid entry for an id wins and later ones are skipped.
    if (!entry || !is_server_id(entry->id) || !check_text_list(entry->categories) ||
        !check_text_list(entry->actions) ||
        std::ranges::find(document.entries, entry->id, &StaffEntry::id) != document.entries.end()) {
      continue;
    }
    document.entries.push_back(
        {std::move(entry->id), std::move(entry->categories), std::move(entry->actions)});
  }
  return {std::move(document)};
}

bool check_text_list(std::span<const std::string> texts) {
  if (texts.size() > kMaxStaffTexts)
    return false;
  // Holds views into the caller's strings, which outlive it. An empty list passes.
  std::set<std::string_view> seen;
  return std::ranges::all_of(texts, [&](const std::string& text) {
    return check_shown_text(text, kMaxStaffTextChars, ShownTextRule::StaffText) &&
           seen.insert(text).second;
  });
}

std::optional<Staff> staff_for_server(const StaffDocument& document, std::string_view server_id) {
  const auto it = std::ranges::find(document.entries, server_id, &StaffEntry::id);
  if (it == document.entries.end()) {
    if (!document.superadmin)
      return std::nullopt;
    return Staff{true, {}, {}};
  }
  // An entry that grants nothing counts as no entry, except for a superadmin, whose flag alone is
  // enough.
  if (it->categories.empty() && it->actions.empty() && !document.superadmin)
    return std::nullopt;
  return Staff{document.superadmin, it->categories, it->actions};
}

}  // namespace kovra::core
