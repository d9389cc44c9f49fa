/*
 * Judges Windows Firewall rule strings by splitting each into fields and comparing its program
 * path with the wanted ones in a shared normal form. One route gives the file names of blocked
 * programs. The other gathers the rules of one program, keeps the blocking ones that can be
 * switched by name, and turns a kept rule into netsh arguments. Parsed fields are views into the
 * caller's rule strings, while the results own their text.
 */
#include "core/network/firewall.h"

#include <algorithm>
#include <array>

#include "core/encoding/utf8.h"
#include "core/records/text_ops.h"
#include "core/records/text_rules.h"

namespace kovra::core {

namespace {

// Trimmed, with "/" as "\".
std::string backslashed(std::string_view path) {
  std::string out(trim_white_space(path));
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

// Keeps a trailing "\", unlike normalize_windows_path. Both sides of a comparison must go through
// this same form.
std::string normalize_program_path(std::string_view path) {
  return unicode_lower(backslashed(path));
}

std::string_view file_name_of(std::string_view path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Views into the string given to read_rule, valid only while that string lives. An empty optional
// means the key was missing, not that its value was empty.
struct RuleFields {
  std::optional<std::string_view> app;
  std::optional<std::string_view> action;
  std::optional<std::string_view> active;
  std::optional<std::string_view> name;
  std::optional<std::string_view> dir;
  std::vector<std::string_view> profiles;

  // A missing Action or Active gives false, as does a switched-off block rule. game_firewall_rules
  // then treats such a rule like an allowing one when it looks for shared names.
  [[nodiscard]] bool blocks() const {
    return action && ascii_iequals(*action, "block") && active && ascii_iequals(*active, "true");
  }
};

// The first value of a repeated key wins, except Profile, which collects them all:
// "v2.30|Action=Block|Profile=Private|Profile=Public" gives one action and two profiles. A piece
// without "=", such as the version, is passed over.
RuleFields read_rule(std::string_view rule) {
  RuleFields fields;
  const auto keep_first = [](std::optional<std::string_view>& slot, std::string_view value) {
    if (!slot)
      slot = value;
  };
  std::size_t start = 0;
  // After a final "|", start equals the size; the last piece is then empty and the loop ends at
  // the break.
  while (start <= rule.size()) {
    const auto bar = rule.find('|', start);
    const std::string_view piece =
        rule.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    // Splits at the first "=", so a value may itself contain one.
    if (const auto eq = piece.find('='); eq != std::string_view::npos) {
      const std::string_view key = piece.substr(0, eq);
      const std::string_view value = piece.substr(eq + 1);
      if (ascii_iequals(key, "App")) {
        keep_first(fields.app, value);
      } else if (ascii_iequals(key, "Action")) {
        keep_first(fields.action, value);
      } else if (ascii_iequals(key, "Active")) {
        keep_first(fields.active, value);
      } else if (ascii_iequals(key, "Name")) {
        keep_first(fields.name, value);
      } else if (ascii_iequals(key, "Dir")) {
        keep_first(fields.dir, value);
      } else if (ascii_iequals(key, "Profile")) {
        fields.profiles.push_back(value);
      }
    }
    if (bar == std::string_view::npos)
      break;
    start = bar + 1;
  }
  return fields;
}

// Some letters meet in only one direction: "σ" and "ς" differ in lower case but share the capital
// "Σ". Accepting either match leans towards calling a name shared.
bool same_name_any_case(std::string_view a, std::string_view b) {
  return unicode_lower(a) == unicode_lower(b) || unicode_upper(a) == unicode_upper(b);
}

}  // namespace

std::string normalize_windows_path(std::string_view path) {
  std::string out = backslashed(path);
  while (!out.empty() && out.back() == '\\')
    out.pop_back();
  return unicode_lower(out);
}

bool path_under_any(std::string_view path, std::span<const std::string> folders) {
  const std::string normalized = normalize_windows_path(path);
  for (const auto& folder : folders) {
    const std::string f = normalize_windows_path(folder);
    // An empty folder would otherwise match every path that begins with "\".
    if (f.empty())
      continue;
    // The "\" after the prefix keeps "c:\games2" out of "c:\games": the character at index 8 is
    // "2".
    if (normalized == f ||
        (normalized.size() > f.size() && normalized.starts_with(f) && normalized[f.size()] == '\\'))
      return true;
  }
  return false;
}

std::vector<std::string> firewall_blocked_programs(std::span<const std::string> rules,
                                                   std::span<const std::string> programs) {
  std::vector<std::string> normalized;
  for (const auto& program : programs)
    normalized.push_back(normalize_program_path(program));
  std::vector<std::string> names;
  for (const auto& rule : rules) {
    const RuleFields fields = read_rule(rule);
    if (!fields.blocks() || !fields.app)
      continue;
    const auto it =
        std::find(normalized.begin(), normalized.end(), normalize_program_path(*fields.app));
    // The position in the normalized list is also the index in programs, so the name keeps the
    // caller's letter case.
    if (it != normalized.end())
      names.emplace_back(file_name_of(programs[static_cast<std::size_t>(it - normalized.begin())]));
  }
  // unique drops only neighbouring repeats, so the sort must come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string_view firewall_direction_name(FirewallDirection dir) {
  return dir == FirewallDirection::In ? "in" : "out";
}

std::string_view firewall_profile_name(FirewallProfile profile) {
  // Indexed by the enumerator's value, so the order must follow FirewallProfile and a new profile
  // needs a name here.
  static constexpr std::array<std::string_view, 3> kNames = {"domain", "private", "public"};
  return kNames[static_cast<std::size_t>(profile)];
}

bool is_safe_command_text(std::string_view text) {
  if (text.empty() || text.front() == '-' || text.back() == '\\')
    return false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Steps by whole code points, because the second byte of an ordinary letter can lie in 0x80 to
    // 0x9F and would look like a control character. Malformed UTF-8 refuses the whole text.
    const Utf8Step step = utf8_step(text, pos);
    if (!step.valid)
      return false;
    const char32_t c = step.code_point;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'\u2028' || c == U'\u2029' || c == U'&' ||
        c == U'%' || c == U'"' || c == U'^') {
      return false;
    }
    pos += step.length;
  }
  return true;
}

std::vector<GameFirewallRule> game_firewall_rules(std::span<const std::string> rules,
                                                  std::string_view program) {
  const std::string wanted = normalize_program_path(program);
  struct Candidate {
    std::string name;
    std::string dir;
    std::vector<FirewallProfile> profiles;
    std::string app;
    bool blocks = false;
  };
  // Every rule of the program is gathered before any is judged, since an allowing rule may come
  // after the blocking one whose name it shares.
  std::vector<Candidate> candidates;
  for (const auto& rule : rules) {
    const RuleFields fields = read_rule(rule);
    if (!fields.app || normalize_program_path(*fields.app) != wanted)
      continue;
    Candidate c;
    // A missing name or direction becomes empty text, which the checks in the second pass refuse.
    c.name = std::string(fields.name.value_or(""));
    c.dir = ascii_lower(fields.dir.value_or(""));
    for (const auto profile : fields.profiles) {
      const std::string p = ascii_lower(profile);
      if (p == "domain") {
        c.profiles.push_back(FirewallProfile::Domain);
      } else if (p == "private") {
        c.profiles.push_back(FirewallProfile::Private);
      } else if (p == "public") {
        c.profiles.push_back(FirewallProfile::Public);
      }
    }
    c.app = std::string(*fields.app);
    c.blocks = fields.blocks();
    candidates.push_back(std::move(c));
  }

  std::vector<GameFirewallRule> kept;
  for (const auto& c : candidates) {
    // Windows uses a leading "@" for names that refer to a resource string instead of holding the
    // text.
    if (!c.blocks || c.name.starts_with('@') || (c.dir != "in" && c.dir != "out"))
      continue;
    // A rule whose name an allowing rule shares cannot be switched by name without touching both.
    const bool shared = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& o) {
      // The direction must match too, because the command names it: an allowing "out" rule doesn't
      // hold back a blocking "in" rule of the same name.
      return !o.blocks && o.dir == c.dir && same_name_any_case(o.name, c.name);
    });
    if (shared || !is_safe_command_text(c.name) || !is_safe_command_text(c.app))
      continue;
    GameFirewallRule rule{c.name, c.dir == "in" ? FirewallDirection::In : FirewallDirection::Out,
                          c.profiles, c.app};
    // Equality covers all four fields, so rules that differ only in their profiles are both kept.
    if (std::find(kept.begin(), kept.end(), rule) == kept.end())
      kept.push_back(std::move(rule));
  }
  return kept;
}

std::optional<std::string> firewall_rule_command(const GameFirewallRule& rule) {
  // Checked again here because a GameFirewallRule can be built without game_firewall_rules, and
  // both texts go between quotes below.
  if (!is_safe_command_text(rule.name) || !is_safe_command_text(rule.app))
    return std::nullopt;
  std::string profiles;
  for (const auto profile : rule.profiles) {
    // Private and Public give " profile=private,public"; an empty list leaves the part out.
    profiles += profiles.empty() ? " profile=" : ",";
    profiles += firewall_profile_name(profile);
  }
  return "advfirewall firewall set rule name=\"" + rule.name +
         "\" dir=" + std::string(firewall_direction_name(rule.dir)) + profiles + " program=\"" +
         rule.app + "\" new action=allow";
}

}  // namespace kovra::core
