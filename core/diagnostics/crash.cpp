/*
 * Turns the XML text of Windows crash events into records, and picks out the game's own record, a
 * likely cause and a new dump file. classify_crash_events gets its pairs from read_event_data and
 * lowercases the app and module names, which the exact comparisons in find_game_crash_record and
 * crash_cause rely on. The XML is read by plain text search, not by a parser. new_crash_dump uses
 * no records, only dump names and times.
 */
#include "core/diagnostics/crash.h"

#include <algorithm>
#include <array>

#include "core/encoding/decimal.h"
#include "core/records/text_ops.h"
#include "core/records/text_rules.h"

namespace kovra::core {

namespace {

// Numeric references stay; "&amp;" goes last so that "&amp;lt;" reads as the text "&lt;".
std::string decode_entities(std::string_view raw) {
  std::string text = replace_all(raw, "&lt;", "<");
  text = replace_all(text, "&gt;", ">");
  text = replace_all(text, "&quot;", "\"");
  text = replace_all(text, "&apos;", "'");
  return replace_all(text, "&amp;", "&");
}

std::optional<std::string> data_name(std::string_view tag) {
  const auto at = tag.find("Name=");
  // 5 is the length of "Name=", so at + 5 is where the opening quote belongs; the test keeps that
  // index inside the tag.
  if (at == std::string_view::npos || at + 5 >= tag.size())
    return std::nullopt;
  const char quote = tag[at + 5];
  if (quote != '"' && quote != '\'')
    return std::nullopt;
  const std::string_view rest = tag.substr(at + 6);
  // Without a closing quote the name runs to the end of the tag, as substr accepts npos.
  return std::string(rest.substr(0, rest.find(quote)));
}

// Gives the first match as a pointer into `pairs`, valid only while that vector is unchanged.
// Pairs without a name never match.
const EventDataPair* named(const std::vector<EventDataPair>& pairs, std::string_view name) {
  const auto it = std::find_if(pairs.begin(), pairs.end(),
                               [&](const EventDataPair& p) { return p.name == name; });
  return it == pairs.end() ? nullptr : &*it;
}

// A missing pair and an unreadable number both give none, so neither costs the whole record.
std::optional<std::uint32_t> hex_of(const EventDataPair* pair) {
  return pair ? parse_hex_u32(pair->value) : std::nullopt;
}

}  // namespace

std::vector<EventDataPair> read_event_data(std::string_view xml) {
  std::vector<EventDataPair> pairs;
  const auto open = xml.find("<EventData");
  if (open == std::string_view::npos)
    return pairs;
  std::string_view region = xml.substr(open);
  // Without an end tag the region runs to the end of the text.
  region = region.substr(0, region.find("</EventData>"));

  std::size_t pos = 0;
  while (true) {
    const auto data = region.find("<Data", pos);
    if (data == std::string_view::npos)
      break;
    const std::size_t tag_start = data + 5;
    const auto close = region.find('>', tag_start);
    if (close == std::string_view::npos)
      break;
    const std::string_view tag = region.substr(tag_start, close - tag_start);
    EventDataPair pair{data_name(tag), {}};
    // A self-closing element has no "</Data>" of its own. Without this branch the search below
    // would find the next element's end tag and swallow that element as this one's value. It is
    // still stored, with an empty value, because classify_crash_events may go by position.
    if (!tag.empty() && tag.back() == '/') {
      pairs.push_back(std::move(pair));
      pos = close + 1;
      continue;
    }
    const auto end = region.find("</Data>", close + 1);
    const std::size_t value_end = end == std::string_view::npos ? region.size() : end;
    pair.value = decode_entities(region.substr(close + 1, value_end - close - 1));
    pairs.push_back(std::move(pair));
    // Going on from the end of the value is enough, since "</Data>" does not match "<Data". For an
    // unclosed element this is the region's end, and the next search stops the loop.
    pos = value_end;
  }
  return pairs;
}

std::optional<CrashRecord> classify_crash_events(std::string_view xml) {
  const auto pairs = read_event_data(xml);
  // A single named pair switches the lookup to names; positions count only when no pair has one.
  const bool by_name =
      std::any_of(pairs.begin(), pairs.end(), [](const EventDataPair& p) { return p.name; });
  const EventDataPair* app = nullptr;
  const EventDataPair* module = nullptr;
  const EventDataPair* code = nullptr;
  const EventDataPair* pid = nullptr;
  if (by_name) {
    app = named(pairs, "AppName");
    module = named(pairs, "ModuleName");
    code = named(pairs, "ExceptionCode");
    pid = named(pairs, "ProcessId");
  } else if (pairs.size() >= 4) {
    // By position, app and module are required, while code and process id are taken if the list is
    // long enough: 7 pairs give a code but no process id.
    app = &pairs[0];
    module = &pairs[3];
    code = pairs.size() >= 7 ? &pairs[6] : nullptr;
    pid = pairs.size() >= 9 ? &pairs[8] : nullptr;
  }
  // An empty app value drops the record; an empty module value does not.
  if (app == nullptr || module == nullptr || app->value.empty())
    return std::nullopt;
  return CrashRecord{ascii_lower(app->value), ascii_lower(module->value), hex_of(code),
                     hex_of(pid)};
}

// The "0x" is optional: "0x1F" and "1F" both give 1 * 16 + 15 = 31.
std::optional<std::uint32_t> parse_hex_u32(std::string_view text) {
  text = trim_white_space(text);
  while (text.starts_with("0x"))
    text.remove_prefix(2);
  if (text.starts_with('+'))
    text.remove_prefix(1);
  if (text.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = hex_digit_value(c);
    if (digit < 0)
      return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
    // Tested after each digit, so the 64-bit value cannot wrap however long the text is, and
    // leading zeros do no harm.
    if (value > 0xFFFF'FFFFu)
      return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<CrashRecord> find_game_crash_record(std::span<const CrashRecord> records,
                                                  std::span<const std::uint32_t> pids) {
  // Goes from the back, so the last matching record in the span wins. A record without a process
  // id never matches.
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    if (it->app == "dayz_x64.exe" && it->process_id &&
        std::find(pids.begin(), pids.end(), *it->process_id) != pids.end()) {
      return *it;
    }
  }
  return std::nullopt;
}

std::optional<CrashCause> crash_cause(const CrashRecord& record) {
  // User-mode graphics driver files of AMD, NVIDIA and Intel.
  static constexpr std::array<std::string_view, 19> kGraphicsDrivers = {
      "amdxx64.dll",    "amdxc64.dll",    "amdvlk64.dll",    "atidxx64.dll",  "atiumd64.dll",
      "aticfx64.dll",   "atioglxx.dll",   "nvwgf2um.dll",    "nvwgf2umx.dll", "nvd3dumx.dll",
      "nvldumdx.dll",   "nvoglv64.dll",   "nvgpucomp64.dll", "ig9icd64.dll",  "igd10iumd64.dll",
      "igd12umd64.dll", "igdumdim64.dll", "igxelpicd64.dll", "igvk64.dll"};
  constexpr std::uint32_t kStatusNoMemory = 0xC0000017;
  constexpr std::uint32_t kStatusCommitmentLimit = 0xC000012D;
  // The module is tested before the code, so a driver module with an out-of-memory code still
  // gives GraphicsDriver. The list is lowercase and the comparison exact.
  if (std::find(kGraphicsDrivers.begin(), kGraphicsDrivers.end(), record.module) !=
      kGraphicsDrivers.end()) {
    return CrashCause::GraphicsDriver;
  }
  // A record without an exception code equals neither constant and falls through to none.
  if (record.exception_code == kStatusNoMemory || record.exception_code == kStatusCommitmentLimit)
    return CrashCause::OutOfMemory;
  return std::nullopt;
}

// With a `known` list a dump is new if its name is not on it, whatever its time, so an empty list
// lets all dumps through. Without a list the time decides, and `launched_at` must be in the same
// unit as `modified`; a dump of exactly that time counts.
std::optional<std::string> new_crash_dump(const std::optional<std::vector<std::string>>& known,
                                          std::span<const CrashDump> dumps,
                                          std::uint64_t launched_at) {
  const CrashDump* best = nullptr;
  for (const auto& dump : dumps) {
    const bool candidate = known
                               ? std::find(known->begin(), known->end(), dump.name) == known->end()
                               : dump.modified >= launched_at;
    if (!candidate)
      continue;
    // The newest candidate wins, and equal times go to the greater name, so the order of `dumps`
    // does not affect the result.
    if (best == nullptr || dump.modified > best->modified ||
        (dump.modified == best->modified && dump.name >= best->name)) {
      best = &dump;
    }
  }
  if (best == nullptr)
    return std::nullopt;
  return best->name;
}

}  // namespace kovra::core
