#pragma once

// Crash analysis after a launched game ended: the Windows "Application Error" record of the
// game's process, the likely cause, and the dump the game wrote during the run. The records come
// as their XML text and are read by plain substring search, which is all their fixed layout
// needs.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/snapshot/errors.h"

namespace kovra::core {

struct EventDataPair {
  std::optional<std::string> name;  // the Data element's Name attribute
  std::string value;                // with the five named entities decoded

  bool operator==(const EventDataPair&) const = default;
};

// The Data elements inside the record's EventData element, in document order.
[[nodiscard]] std::vector<EventDataPair> read_event_data(std::string_view xml);

struct CrashRecord {
  std::string app;     // faulting program, ASCII lower case
  std::string module;  // faulting module, ASCII lower case
  std::optional<std::uint32_t> exception_code;
  std::optional<std::uint32_t> process_id;

  bool operator==(const CrashRecord&) const = default;
};

// One "Application Error" record: its data by name ("AppName", "ModuleName", "ExceptionCode",
// "ProcessId"), or by position when no Data element is named.
[[nodiscard]] std::optional<CrashRecord> classify_crash_events(std::string_view xml);

// Hexadecimal with or without "0x" ("0x1a2c", "1A2C"); at most 32 bits.
[[nodiscard]] std::optional<std::uint32_t> parse_hex_u32(std::string_view text);

// The newest record (records oldest first) of "dayz_x64.exe" whose process is one of `pids`.
[[nodiscard]] std::optional<CrashRecord> find_game_crash_record(
    std::span<const CrashRecord> records, std::span<const std::uint32_t> pids);

// A graphics driver module, or an out-of-memory exception code.
[[nodiscard]] std::optional<CrashCause> crash_cause(const CrashRecord& record);

struct CrashDump {
  std::string name;            // file name as listed
  std::uint64_t modified = 0;  // Unix seconds

  bool operator==(const CrashDump&) const = default;
};

// The newest dump not among `known` (the names listed before the game started); without that
// list, the newest dump modified at or after the launch.
[[nodiscard]] std::optional<std::string> new_crash_dump(
    const std::optional<std::vector<std::string>>& known, std::span<const CrashDump> dumps,
    std::uint64_t launched_at);

}  // namespace kovra::core
