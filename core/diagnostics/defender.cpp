/*
 * Turns the XML text of one record into a typed event, using plain substring search. The number in
 * the EventID element decides which named data item is looked up and how its value is read. Other
 * numbers, and records that lack the item, give none.
 */
#include "core/diagnostics/defender.h"

#include <algorithm>
#include <limits>

#include "core/diagnostics/crash.h"
#include "core/encoding/decimal.h"
#include "core/records/text_ops.h"
#include "core/records/text_rules.h"

namespace kovra::core {

std::optional<std::uint32_t> event_id_of(std::string_view xml) {
  const auto start = xml.find("<EventID");
  if (start == std::string_view::npos)
    return std::nullopt;
  // The first ">" ends the opening tag, attributes included. If it belongs to the closing tag
  // instead, close lies before open_end, and the unsigned length below would wrap.
  const auto open_end = xml.find('>', start);
  const auto close = xml.find("</EventID>", start);
  if (open_end == std::string_view::npos || close == std::string_view::npos || close < open_end)
    return std::nullopt;
  const auto value =
      parse_plus_decimal(trim_white_space(xml.substr(open_end + 1, close - open_end - 1)),
                         std::numeric_limits<std::uint32_t>::max());
  if (!value)
    return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

std::optional<DefenderEvent> read_defender_events(std::string_view xml) {
  const auto pairs = read_event_data(xml);
  const auto id = event_id_of(xml);
  if (!id)
    return std::nullopt;
  const auto first_named = [&](std::string_view name) -> const EventDataPair* {
    // The first match wins when a name repeats; the pointer stays valid only as long as pairs
    // does.
    const auto it = std::find_if(pairs.begin(), pairs.end(), [&](const EventDataPair& p) {
      return p.name && ascii_iequals(*p.name, name);
    });
    return it == pairs.end() ? nullptr : &*it;
  };

  if (*id == 1116 || *id == 1117) {
    const auto* path = first_named("path");
    if (path == nullptr)
      return std::nullopt;
    constexpr std::string_view kFilePrefix = "file:_";
    DefenderEvent::Threat threat;
    std::string_view rest = path->value;
    // One value can list several items: "file:_C:\a.exe; containerfile:_C:\b.zip" gives only
    // "C:\a.exe", because the second piece starts with another prefix.
    while (true) {
      const auto semicolon = rest.find(';');
      const std::string_view piece = trim_white_space(rest.substr(0, semicolon));
      if (piece.starts_with(kFilePrefix))
        threat.paths.emplace_back(piece.substr(kFilePrefix.size()));
      if (semicolon == std::string_view::npos)
        break;
      rest.remove_prefix(semicolon + 1);
    }
    // Keeps the rule that a Threat never has an empty path list.
    if (threat.paths.empty())
      return std::nullopt;
    return threat;
  }
  if (*id == 1123) {
    const auto* process = first_named("Process Name");
    if (process == nullptr)
      return std::nullopt;
    return DefenderEvent::Blocked{process->value};
  }
  return std::nullopt;
}

}  // namespace kovra::core
