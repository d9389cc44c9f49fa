/*
 * Decides whether a server entry may be used, and combines lists of such entries.
 * validate_server_entry is the common gate: the catalog check calls it for each signed entry, and
 * merge_server_lists calls it for entries of both its lists. load_builtin_catalog looks only at
 * the JSON form and at repeated ids, so its result should pass through the merge before use. The
 * text rules share one scanner that counts characters rather than bytes.
 */
#include "core/catalog/server.h"

#include <fmt/format.h>
#include <algorithm>

#include "core/crypto/signature.h"
#include "core/encoding/utf8.h"
#include "core/json/json.h"
#include "core/records/text_ops.h"

namespace kovra::core {
namespace {

constexpr std::string_view kBuiltinListName = "servers.json (built-in)";

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// C0 controls, DEL and the C1 controls.
bool is_control(char32_t c) {
  return c <= 0x1f || (c >= 0x7f && c <= 0x9f);
}

// length covers the whole text even after something was refused, which lets check_profile_name
// report a long name before a bad character.
struct CharScan {
  std::size_t length = 0;  // characters (Unicode scalar values)
  bool refused = false;    // a refused character, or bytes that are not UTF-8
};

template <class Refused>
CharScan scan_chars(std::string_view text, Refused refused) {
  CharScan scan;
  for (std::size_t i = 0; i < text.size(); ++scan.length) {
    const auto c = utf8_decode(text, i);
    // The order of the tests matters: c is read only when decoding succeeded.
    scan.refused = scan.refused || !c || refused(c->code_point);
    // A byte that cannot be decoded counts as one character and is stepped over alone, so the scan
    // always moves on. A two-byte letter also counts as one.
    i += c ? c->length : 1;
  }
  return scan;
}

// A dotted IPv4 address as it may end an IPv6 text: four decimal numbers up to 255, no leading
// zero.
bool is_embedded_ipv4(std::string_view text) {
  int parts = 0;
  std::size_t i = 0;
  while (true) {
    const std::size_t start = i;
    unsigned value = 0;
    // Reading at most three digits keeps value below 1000. In "1234" the fourth digit is then
    // found where a dot must stand, and the text is refused.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
    }
    const std::size_t digits = i - start;
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
      return false;
    // The fourth number must end the text, so "1.2.3.4.5" fails here.
    if (++parts == 4)
      return i == text.size();
    if (i >= text.size() || text[i] != '.')
      return false;
    ++i;
  }
}

bool is_host_name_char(char c) {
  return is_ascii_alnum(c) || c == '-' || c == '.';
}

// A colon selects the IPv6 rule, as no host name may contain one. A dotted IPv4 address takes the
// other branch, where only its length and characters are checked.
bool is_host(std::string_view host) {
  if (host.find(':') != std::string_view::npos)
    return is_ipv6_text(host);
  return !host.empty() && host.size() <= 253 && std::ranges::all_of(host, is_host_name_char);
}

}  // namespace

bool is_plain_id(std::string_view text, std::size_t max_length) {
  return !text.empty() && text.size() <= max_length && std::ranges::all_of(text, [](char c) {
    return is_ascii_alnum(c) || c == '_' || c == '-';
  });
}

bool is_server_id(std::string_view text) {
  return is_plain_id(text, 64);
}

bool is_ipv6_text(std::string_view text) {
  // Groups of 1 to 4 hex digits separated by ":", one "::" standing for one or more zero groups,
  // and optionally a dotted IPv4 address in place of the last two groups.
  const auto gap = text.find("::");
  // Searching from gap + 1 lets the second match overlap the first, so ":::" is refused as well as
  // two separate gaps.
  if (gap != std::string_view::npos && text.find("::", gap + 1) != std::string_view::npos)
    return false;
  int groups = 0;
  // Adds the groups of one side of the gap to the shared total. An empty side is valid and adds
  // nothing, as in "::1".
  const auto count_groups = [&](std::string_view part, bool ipv4_allowed) {
    if (part.empty())
      return true;
    std::size_t i = 0;
    while (true) {
      const auto colon = part.find(':', i);
      const auto piece =
          part.substr(i, colon == std::string_view::npos ? std::string_view::npos : colon - i);
      if (colon == std::string_view::npos && ipv4_allowed &&
          piece.find('.') != std::string_view::npos) {
        if (!is_embedded_ipv4(piece))
          return false;
        groups += 2;
        return true;
      }
      // An empty piece comes from a stray single colon at an end, as in "1:", and is refused.
      if (piece.empty() || piece.size() > 4 || !std::ranges::all_of(piece, is_hex))
        return false;
      ++groups;
      if (colon == std::string_view::npos)
        return true;
      i = colon + 1;
    }
  };
  if (gap == std::string_view::npos)
    return count_groups(text, true) && groups == 8;
  // The left side may not hold an IPv4 address because it would not end the text. At most 7 groups
  // may be written, since the gap stands for at least one; "::" alone has none and passes.
  return count_groups(text.substr(0, gap), false) && count_groups(text.substr(gap + 2), true) &&
         groups <= 7;
}

std::expected<void, ConfigError> check_text_field(std::string_view field, std::string_view value) {
  const auto scan = scan_chars(value, [](char32_t c) { return is_control(c) || c == U'"'; });
  // The limit is in characters, so 64 two-byte letters pass although they take 128 bytes.
  if (scan.refused || scan.length < 1 || scan.length > 64) {
    return std::unexpected(ConfigError::BadText{std::string(field)});
  }
  return {};
}

std::expected<void, ConfigError> validate_server_entry(const Server& server) {
  // The id comes first because the later errors use it to name the entry.
  if (!is_server_id(server.id))
    return std::unexpected(ConfigError::BadId{server.id});
  if (auto ok = check_text_field(server.id + ".name", server.name); !ok)
    return ok;
  if (!is_host(server.host))
    return std::unexpected(ConfigError::BadHost{server.id});
  if (server.port == 0 || server.query_port == 0)
    return std::unexpected(ConfigError::BadPort{server.id});
  if (server.password) {
    if (auto ok = check_text_field(server.id + ".password", *server.password); !ok)
      return ok;
  }
  for (const auto* key : {&server.passport_key, &server.showcase_key}) {
    // An absent key is fine, but one that is present must parse. Both keys give the same BadKey,
    // which names the server and not the key.
    if (*key && !parse_public_key(**key))
      return std::unexpected(ConfigError::BadKey{server.id});
  }
  return {};
}

std::expected<std::vector<Server>, ConfigError> load_builtin_catalog(std::string_view text) {
  auto servers = server_list_from_text(text);
  if (!servers) {
    return std::unexpected(
        ConfigError::Invalid{std::string(kBuiltinListName), servers.error().to_string()});
  }
  for (auto it = servers->begin(); it != servers->end(); ++it) {
    const auto same_id = [&](const Server& s) { return s.id == it->id; };
    // Compares only with the entries before this one, so the error is raised at the second
    // occurrence.
    if (std::any_of(servers->begin(), it, same_id))
      return std::unexpected(ConfigError::DuplicateId{it->id});
  }
  return std::move(*servers);
}

std::expected<std::vector<Server>, ConfigError> merge_server_lists(
    const std::vector<Server>& first, const std::vector<Server>& second) {
  std::vector<Server> merged;
  for (const auto* list : {&first, &second}) {
    for (const Server& entry : *list) {
      // One invalid entry in either list fails the whole merge, and no partial list is returned.
      if (auto ok = validate_server_entry(entry); !ok)
        return std::unexpected(std::move(ok.error()));
      // The search covers everything merged so far, so a repeated id within a single list is also
      // treated as an override.
      const auto earlier = std::ranges::find(merged, entry.id, &Server::id);
      if (earlier == merged.end()) {
        merged.push_back(entry);
        continue;
      }
      Server replaced = entry;
      // These two are taken from the earlier entry even when it has none, so a value in the later
      // entry is dropped. Name, host, ports, password and grace period come from the later one.
      replaced.showcase_key = earlier->showcase_key;
      replaced.passport_url = earlier->passport_url;
      if (!replaced.passport_key)
        replaced.passport_key = earlier->passport_key;
      // With an earlier minimum of 5, an entry asking for 3 leaves 5 and one asking for 8 gives 8.
      replaced.min_passport_revision =
          std::max(earlier->min_passport_revision, entry.min_passport_revision);
      *earlier = std::move(replaced);
    }
  }
  return merged;
}

std::expected<std::string, ProfileNameError> check_profile_name(std::string_view text) {
  // Trimming comes first, so a name made only of white space is Empty and outer spaces do not
  // count towards the 32 characters.
  const std::string_view name = trim_white_space(text);
  if (name.empty())
    return std::unexpected(ProfileNameError::Empty);
  const auto scan =
      scan_chars(name, [](char32_t c) { return is_control(c) || c == U'"' || c == U'\\'; });
  // Length is reported before content: a name of 40 characters that contains a quote is TooLong.
  if (scan.length > 32)
    return std::unexpected(ProfileNameError::TooLong);
  if (scan.refused)
    return std::unexpected(ProfileNameError::BadCharacter);
  return std::string(name);
}

std::vector<std::string> game_launch_arguments(const Server& server,
                                               const std::optional<std::string>& profile_name) {
  // Each element holds an option together with its raw value, so a profile name with a space stays
  // one element. Password and name are left out when not set.
  std::vector<std::string> args;
  args.push_back("-connect=" + server.host);
  args.push_back(fmt::format("-port={}", server.port));
  if (server.password)
    args.push_back("-password=" + *server.password);
  if (profile_name)
    args.push_back("-name=" + *profile_name);
  return args;
}

}  // namespace kovra::core
