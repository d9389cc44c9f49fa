/*
 * Splits hosts text into lines, reads each as an address with names, and answers questions about
 * the entries. A launcher line is recognised by its marker and its names together, and both the
 * stripping and the relay check rest on that test. Lines and entries are views into the caller's
 * text, which must outlive them.
 */
#include "core/network/hosts.h"

#include <algorithm>

#include "core/encoding/ip_address.h"
#include "core/records/text_ops.h"
#include "core/records/text_rules.h"

namespace kovra::core {

std::vector<std::string_view> hosts_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // Text that ends with a line end gives no extra empty line, while blank lines in between are
  // kept.
  while (start < text.size()) {
    const auto end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    // Takes "\r\n" as one line end; otherwise an empty line would appear after every line of such
    // a file.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n')
      ++start;
  }
  return lines;
}

std::optional<HostsEntry> parse_hosts_entry(std::string_view line) {
  // Without a "#" the search gives npos and the whole line is taken. A pure comment line yields no
  // words.
  auto words = split_white_space(line.substr(0, line.find('#')));
  if (words.size() < 2)
    return std::nullopt;
  HostsEntry entry;
  entry.address = words.front();
  entry.names.assign(words.begin() + 1, words.end());
  return entry;
}

std::vector<std::string> hosts_entry_names(std::string_view text,
                                           std::span<const std::string> watched) {
  std::vector<std::string> lowered_watched;
  for (const auto& name : watched)
    lowered_watched.push_back(ascii_lower(name));
  std::vector<std::string> found;
  for (const auto line : hosts_lines(text)) {
    const auto words = split_white_space(line.substr(0, line.find('#')));
    for (std::size_t i = 1; i < words.size(); ++i) {
      std::string word = ascii_lower(words[i]);
      const bool counts =
          std::any_of(lowered_watched.begin(), lowered_watched.end(), [&](const std::string& name) {
            return word == name || (word.size() > name.size() && word.ends_with(name) &&
                                    word[word.size() - name.size() - 1] == '.');
          });
      if (counts)
        found.push_back(std::move(word));
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

namespace {

bool is_anti_cheat_host(std::string_view name) {
  return std::any_of(kAntiCheatHosts.begin(), kAntiCheatHosts.end(),
                     [&](std::string_view host) { return ascii_iequals(name, host); });
}

// The marker is sought in the whole line, since the parsed entry stops at the "#". One name
// outside the list makes the line someone else's, so strip_launcher_lines keeps it.
bool is_launcher_entry(std::string_view line, const HostsEntry& entry) {
  return line.find(kLauncherHostsMarker) != std::string_view::npos &&
         std::all_of(entry.names.begin(), entry.names.end(), is_anti_cheat_host);
}

}  // namespace

bool is_launcher_line(std::string_view line) {
  const auto entry = parse_hosts_entry(line);
  return entry && is_launcher_entry(line, *entry);
}

bool hosts_has_launcher_lines(std::string_view text) {
  const auto lines = hosts_lines(text);
  return std::any_of(lines.begin(), lines.end(), is_launcher_line);
}

std::string strip_launcher_lines(std::string_view text) {
  std::string out;
  bool first = true;
  for (const auto line : hosts_lines(text)) {
    if (is_launcher_line(line))
      continue;
    // Testing out.empty() instead would lose the line feed after a leading blank line.
    if (!first)
      out.push_back('\n');
    first = false;
    out.append(line);
  }
  return out;
}

bool hosts_has_relay(std::string_view text, std::string_view relay) {
  const auto relay_address = parse_ip_address(trim_white_space(relay));
  if (!relay_address)
    return false;
  // Relies on the content-delivery host standing first in kAntiCheatHosts.
  const std::string_view cdn_host = kAntiCheatHosts[0];
  for (const auto line : hosts_lines(text)) {
    const auto entry = parse_hosts_entry(line);
    if (!entry || std::none_of(entry->names.begin(), entry->names.end(),
                               [&](std::string_view n) { return ascii_iequals(n, cdn_host); })) {
      continue;
    }
    // The first line naming the host decides, even if a launcher line follows it. An address that
    // can't be parsed never equals the relay's.
    return is_launcher_entry(line, *entry) && parse_ip_address(entry->address) == relay_address;
  }
  return false;
}

}  // namespace kovra::core
