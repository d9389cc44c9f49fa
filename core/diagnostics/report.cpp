/*
 * Writes facts, checks, the snapshot's JSON and the log into one text, then redacts that whole
 * text as the last step, so nothing is appended after the hiding. Each hiding pass scans its input
 * and returns a new text for the next pass. Their order matters: secrets are matched while the
 * text is still unaltered, and the home folder is replaced before names inside paths are starred
 * out, since its full path would no longer match afterwards.
 */
#include "core/diagnostics/report.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/encoding/utf8.h"
#include "core/json/log_form.h"
#include "core/records/text_ops.h"
#include "core/records/text_rules.h"
#include "core/snapshot/checkup_json.h"

namespace kovra::core {

namespace {

constexpr std::string_view kHidden = "***";

// The character that ends `text`; none when it is empty or ends in ill-formed bytes.
std::optional<char32_t> last_char(std::string_view text) {
  // Steps back over UTF-8 continuation bytes to the lead byte; a character has at most four bytes,
  // so the search ends there.
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const std::size_t pos = text.size() - back;
    if ((static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
      continue;
    const auto d = utf8_decode(text, pos);
    // The decoded character must end exactly at the end of the text, otherwise stray bytes follow
    // it.
    if (d && pos + d->length == text.size())
      return d->code_point;
    return std::nullopt;
  }
  return std::nullopt;
}

// A missing neighbour, at an end of the text or where bytes are ill-formed, counts as not
// touching.
bool touches_alphanumeric(std::optional<char32_t> c) {
  return c && is_alphanumeric_char(*c);
}

// The secret must not be empty: find would then match at the same place forever. redact_text skips
// empty ones. With "abc" as the secret, "abc, abcd" becomes "***, abcd".
std::string hide_secret(std::string_view text, std::string_view secret) {
  // Very short secrets (a three-letter password) are hidden only where they stand alone, so that
  // ordinary words of the report stay readable.
  const bool whole_words_only = count_chars(secret) < 4;
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const auto hit = text.find(secret, pos);
    if (hit == std::string_view::npos)
      break;
    out.append(text.substr(pos, hit - pos));
    const std::size_t after = hit + secret.size();
    std::optional<char32_t> right;
    if (after < text.size()) {
      if (const auto d = utf8_decode(text, after))
        right = d->code_point;
    }
    // The left neighbour is read from the output, so a hit that directly follows a hidden one sees
    // "*" there and not the hidden letters.
    if (!whole_words_only ||
        (!touches_alphanumeric(last_char(out)) && !touches_alphanumeric(right)))
      out += kHidden;
    else
      out.append(secret);
    pos = after;
  }
  out.append(text.substr(pos));
  return out;
}

std::string_view without_trailing_slashes(std::string_view path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
    path.remove_suffix(1);
  return path;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Characters that a Windows user name cannot hold, and the ends of a word in a log line.
bool ends_user_name(char c, bool space_ends) {
  // The cast keeps the bytes of non-ASCII names, which are negative where char is signed, from
  // counting as control characters.
  return static_cast<unsigned char>(c) < 0x20 || (space_ends && c == ' ') ||
         std::string_view("\\/\"':;|=,+*?<>[]").find(c) != std::string_view::npos;
}

// "C:/users/Name/…", "C:\\Users\\Name" (as JSON writes it) or "/home/name": the name becomes
// "***". The home folder's own user name is known whole, spaces included; other names end at a
// space.
std::string hide_user_folders(std::string_view text, std::string_view user_name) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t k = std::string_view::npos;
    if (is_separator(text[i])) {
      for (const std::string_view folder : {std::string_view("users"), std::string_view("home")}) {
        const std::size_t j = i + 1 + folder.size();
        if (j < text.size() && ascii_iequals(text.substr(i + 1, folder.size()), folder) &&
            is_separator(text[j])) {
          k = j;
          // Skips a whole run of separators, because JSON text doubles each backslash.
          while (k < text.size() && is_separator(text[k]))
            ++k;
          break;
        }
      }
    }
    if (k == std::string_view::npos) {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t end = k;
    const std::size_t known_end = k + user_name.size();
    // The known name is tried first, since "Anna Smith" would otherwise end at its space and leave
    // "Smith" readable. The check of the next character keeps "Ann" from matching the start of
    // "Anna".
    if (!user_name.empty() && ascii_iequals(text.substr(k, user_name.size()), user_name) &&
        (known_end == text.size() || ends_user_name(text[known_end], true))) {
      end = known_end;
    } else {
      while (end < text.size() && !ends_user_name(text[end], true))
        ++end;
    }
    out.append(text.substr(i, k - i));
    // The name is empty when the text ends or a terminator follows the separators; no stars are
    // written then.
    if (end > k) {
      out += kHidden;
    }
    // end is never before k, and k lies past i, so each round moves forward. The separator after
    // the name is scanned again and may start another match.
    i = end;
  }
  return out;
}

std::string hide_password_values(std::string_view text) {
  constexpr std::string_view kArgument = "-password=";
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const auto hit = text.find(kArgument, pos);
    if (hit == std::string_view::npos)
      break;
    // The argument's name stays in the report and only its value is replaced; an empty value gets
    // the stars too.
    const std::size_t value = hit + kArgument.size();
    out.append(text.substr(pos, value - pos));
    out += kHidden;
    // A quoted argument ("-password=two words") runs to its closing quote, spaces and all; it
    // never runs past the end of its line.
    const bool quoted = hit > 0 && text[hit - 1] == '"';
    std::size_t end = value;
    while (end < text.size()) {
      // Goes by whole characters so that white space outside ASCII also ends an unquoted value.
      // Ill-formed bytes count as part of the value and are dropped with it.
      const Utf8Step step = utf8_step(text, end);
      const char32_t c = step.code_point;
      if (step.valid && (c == U'"' || (quoted ? c == U'\n' || c == U'\r' : is_white_space(c))))
        break;
      end += step.length;
    }
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

bool is_local_part_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '%' || c == '+' || c == '-';
}

bool is_domain_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

bool is_mail_domain(std::string_view domain) {
  if (domain.empty() || domain.front() == '.' || domain.front() == '-' ||
      domain.find("..") != std::string_view::npos)
    return false;
  const auto dot = domain.rfind('.');
  if (dot == std::string_view::npos)
    return false;
  const std::string_view top = domain.substr(dot + 1);
  return top.size() >= 2 && std::all_of(top.begin(), top.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

std::string hide_mail_addresses(std::string_view text) {
  std::string out;
  // copied marks how far the input has been dealt with in out, pos where the next "@" is searched.
  // After an "@" that is no address only pos moves, and the text in between is copied later.
  std::size_t copied = 0;
  std::size_t pos = 0;
  while (true) {
    const auto at = text.find('@', pos);
    if (at == std::string_view::npos)
      break;
    std::size_t start = at;
    // Stopping at copied keeps a second address from reaching back into text that was already
    // replaced.
    while (start > copied && is_local_part_char(text[start - 1]))
      --start;
    std::size_t end = at + 1;
    while (end < text.size() && is_domain_char(text[end]))
      ++end;
    while (end > at + 1 && (text[end - 1] == '.' || text[end - 1] == '-'))
      --end;  // a full stop after the address ends the sentence
    if (start < at && is_mail_domain(text.substr(at + 1, end - at - 1))) {
      out.append(text.substr(copied, start - copied));
      out += kHidden;
      copied = end;
      pos = end;
    } else {
      pos = at + 1;
    }
  }
  out.append(text.substr(copied));
  return out;
}

void checkup_lines(std::string& out, const std::optional<Checkup>& checkup) {
  if (!checkup) {
    out += "connection check: not run\n";
    return;
  }
  // Findings are joined first, so that an empty result can be told apart and written as "nothing
  // found".
  std::string found;
  for (const auto& finding : checkup->findings) {
    if (!found.empty())
      found += "; ";
    append_log_form(found, finding);
  }
  out += fmt::format("connection check: {} at {} for {}: {}\n", log_form(checkup->phase),
                     checkup->at, checkup->server_id.value_or("no server"),
                     found.empty() ? "nothing found" : found);
  if (const auto& link = checkup->link) {
    out += fmt::format("server queries: {} sent, {} lost, ping {} ms, spread {} ms\n", link->sent,
                       link->lost, log_form(link->ping_ms), log_form(link->spread_ms));
  }
}

void last_link_line(std::string& out, const std::optional<LinkSummary>& link) {
  if (!link) {
    out += "last game link: none\n";
    return;
  }
  // The times are unsigned: an end before the start would wrap to a huge number, so it counts as 0
  // seconds.
  const std::uint64_t seconds = link->to >= link->from ? link->to - link->from : 0;
  out += fmt::format(
      "last game link: {} s, {} stalls (longest {} s), {} bad packets, weakest Wi-Fi {}, samples "
      "lost: {}\n",
      seconds, link->stalls, link->longest_stall, link->rx_bad, log_form(link->weakest_signal),
      link->gaps ? "true" : "false");
}

}  // namespace

std::string redact_text(std::string_view text, std::span<const std::string> secrets,
                        const std::optional<std::string>& home) {
  // Longest first, so that a secret holding a shorter one is hidden whole; equal lengths keep
  // their given order.
  std::vector<std::size_t> order(secrets.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  // std::sort does not keep equal elements in order, so the index itself breaks ties.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return secrets[a].size() != secrets[b].size() ? secrets[a].size() > secrets[b].size() : a < b;
  });
  std::string out(text);
  for (const auto i : order) {
    if (!secrets[i].empty())
      out = hide_secret(out, secrets[i]);
  }

  std::string_view user_name;
  if (home) {
    const std::string_view folder = without_trailing_slashes(*home);
    // A home of "/" is empty after trimming, and a folder of one byte would match all over the
    // report.
    if (folder.size() >= 2) {
      out = replace_all(out, folder, "~");
      const auto slash = folder.find_last_of("\\/");
      // The name is a view into home, not into out, so it stays valid while out is replaced.
      user_name = slash == std::string_view::npos ? std::string_view() : folder.substr(slash + 1);
    }
  }
  // Catches paths that the home folder's replacement left, such as those of other users.
  out = hide_user_folders(out, user_name);
  out = hide_password_values(out);
  return hide_mail_addresses(out);
}

std::string build_diagnostics_report(const DiagnosticsInput& input) {
  const SnapshotBody& s = input.snapshot.body;
  std::string out = fmt::format("KOVRA launcher {}\nos: windows x86_64\n\n", input.version);
  for (const auto& [label, value] : input.facts)
    out += fmt::format("{}: {}\n", label, value);
  const std::string_view account = !s.steam_account            ? "none"
                                   : s.steam_account->verified ? "confirmed by sign-in"
                                                               : "found";
  out += fmt::format("steam account: {}\n", account);
  out += fmt::format("time in the game: {}\n", s.played ? "shown" : "none");
  out += fmt::format("community staff: {}\n", s.staff ? "shown" : "none");
  out += fmt::format("news posts: {}\n", s.news.posts.size());
  out += "\n-- checks\n";
  checkup_lines(out, s.checkup);
  last_link_line(out, s.last_link);
  out += "last launch problem: ";
  out += s.launch_problem ? log_form(*s.launch_problem) : "none";
  out += "\n\n-- snapshot\n";
  out += serialize_snapshot(input.snapshot, json::Layout::Indented);
  out += "\n\n-- log\n";
  out += input.log_tail;

  // Login names join the secrets in one list, because redact_text sorts by length across both
  // kinds.
  std::vector<std::string> hidden = input.secrets;
  hidden.insert(hidden.end(), input.steam_login_names.begin(), input.steam_login_names.end());
  return redact_text(out, hidden, input.home);
}

}  // namespace kovra::core
