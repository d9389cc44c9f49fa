#pragma once

// Rules over the Windows hosts file's text. The anti-cheat relay writes its own entry lines,
// marked "# KOVRA-Launcher", that point the anti-cheat service's hosts at the relay; these rules
// recognise them, tell whether the relay is in force and give the text back without them. The
// checkup asks which watched host names the file points elsewhere.
//
// The text is outside input: lines end at a line feed, a carriage return before it, or a lone
// carriage return (files saved with old line ends); NUL bytes and lines of any length are read
// as they are.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::core {

// The anti-cheat service's hosts in the order a relay line names them: its content-delivery
// host, its web host, its bare domain.
inline constexpr std::array<std::string_view, 3> kAntiCheatHosts = {
    "cdn.battleye.com", "www.battleye.com", "battleye.com"};

inline constexpr std::string_view kLauncherHostsMarker = "# KOVRA-Launcher";

struct HostsEntry {
  std::string_view address;
  std::vector<std::string_view> names;

  bool operator==(const HostsEntry&) const = default;
};

// The lines of a hosts text, without their line ends.
[[nodiscard]] std::vector<std::string_view> hosts_lines(std::string_view text);

// An entry line: the part before the first "#" holds an address word and at least one name.
[[nodiscard]] std::optional<HostsEntry> parse_hosts_entry(std::string_view line);

// The watched names (or their subdomains) that entry lines name, lower-cased, sorted, once each.
[[nodiscard]] std::vector<std::string> hosts_entry_names(std::string_view text,
                                                         std::span<const std::string> watched);

// An entry line carrying the launcher's marker whose names are all anti-cheat hosts.
[[nodiscard]] bool is_launcher_line(std::string_view line);
[[nodiscard]] bool hosts_has_launcher_lines(std::string_view text);

// The text without launcher lines, joined by line feeds, without a final one.
[[nodiscard]] std::string strip_launcher_lines(std::string_view text);

// Whether the first line naming the content-delivery host is a launcher line pointing it at
// `relay` (an IPv4 or IPv6 address text; surrounding white space ignored).
[[nodiscard]] bool hosts_has_relay(std::string_view text, std::string_view relay);

}  // namespace kovra::core
