#include "platform/context/event_logs.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "core/records/text_ops.h"
#include "platform/context/pc_facts.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxRecordBytes = 1048576;

}  // namespace

std::optional<std::vector<std::string>> query_event_log(const OsServices& os,
                                                        std::string_view channel,
                                                        std::string_view condition,
                                                        std::size_t max) {
  const std::string query = "*[System[" + std::string(condition) + "]]";
  auto cursor = os.event_log->query(channel, query);
  if (!cursor)
    return std::nullopt;
  std::vector<std::string> texts;
  while (texts.size() < max) {
    const EventStep step = cursor->next();
    if (std::holds_alternative<EventStep::End>(step.value))
      break;
    if (std::holds_alternative<EventStep::Broken>(step.value))
      return std::nullopt;
    const auto& record = std::get<EventStep::Record>(step.value);
    if (record.xml && record.xml->size() <= kMaxRecordBytes)
      texts.push_back(record.xml->substr(0, record.xml->find('\0')));
  }
  std::ranges::reverse(texts);
  return texts;
}

std::string app_crash_condition(std::uint64_t seconds) {
  constexpr std::uint64_t kCap = std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t ms = seconds > kCap / 1000 ? kCap : std::min(seconds * 1000, kCap);
  return "Provider[@Name='Application Error'] and EventID=1000 and "
         "TimeCreated[timediff(@SystemTime) <= " +
         std::to_string(ms) + "]";
}

std::optional<std::vector<core::CrashRecord>> recent_app_crashes(const OsServices& os,
                                                                 std::uint64_t seconds) {
  auto texts = query_event_log(os, "Application", app_crash_condition(seconds), 50);
  if (!texts)
    return std::nullopt;
  std::vector<core::CrashRecord> out;
  for (const std::string& text : *texts) {
    if (auto record = core::classify_crash_events(text))
      out.push_back(std::move(*record));
  }
  return out;
}

std::vector<core::DefenderEvent> recent_defender_events(const OsServices& os, std::uint64_t days) {
  const std::uint64_t ms = days * 86400000U;
  auto texts = query_event_log(os, "Microsoft-Windows-Windows Defender/Operational",
                               "(EventID=1116 or EventID=1117 or EventID=1123) and "
                               "TimeCreated[timediff(@SystemTime) <= " +
                                   std::to_string(ms) + "]",
                               200);
  std::vector<core::DefenderEvent> out;
  for (const std::string& text : texts.value_or(std::vector<std::string>{})) {
    if (auto event = core::read_defender_events(text))
      out.push_back(std::move(*event));
  }
  return out;
}

std::optional<std::vector<core::CrashDump>> list_crash_dumps(const OsServices& os) {
  auto local = os.machine->environment("LOCALAPPDATA");
  if (!local)
    return std::nullopt;
  const fs::path folder = text_path(join_windows_path(*local, "DayZ"));
  auto entries = list_folder(folder);
  if (!entries) {
    // No folder, no dumps; a folder that cannot be read gives no list, never an empty one.
    if (entries.error().is_not_found())
      return std::vector<core::CrashDump>{};
    return std::nullopt;
  }
  std::vector<core::CrashDump> out;
  for (const FolderEntry& entry : *entries) {
    if (entry.name.size() < 5 || !core::ascii_lower(entry.name).ends_with(".mdmp") ||
        entry.info.modified_ns < 0)
      continue;
    out.push_back(core::CrashDump{
        entry.name, static_cast<std::uint64_t>(entry.info.modified_ns / 1'000'000'000)});
  }
  return out;
}

}  // namespace kovra::platform
