#pragma once

// The Windows event records the crash watch and the computer's facts read, and the game's crash
// dumps. Queries never fail as a whole with an error: they give no list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostics/crash.h"
#include "core/diagnostics/defender.h"
#include "platform/os/os_services.h"

namespace kovra::platform {

// At most `max` rendered records matching the condition, oldest first; none when the query cannot
// be opened or breaks off.
[[nodiscard]] std::optional<std::vector<std::string>> query_event_log(const OsServices& os,
                                                                      std::string_view channel,
                                                                      std::string_view condition,
                                                                      std::size_t max);
[[nodiscard]] std::string app_crash_condition(std::uint64_t seconds);
[[nodiscard]] std::optional<std::vector<core::CrashRecord>> recent_app_crashes(
    const OsServices& os, std::uint64_t seconds);
[[nodiscard]] std::vector<core::DefenderEvent> recent_defender_events(const OsServices& os,
                                                                      std::uint64_t days);
// The ".mdmp" files of the game's dump folder; empty when the folder is missing, none when it
// cannot be listed.
[[nodiscard]] std::optional<std::vector<core::CrashDump>> list_crash_dumps(const OsServices& os);

}  // namespace kovra::platform
