#pragma once

// Whether a game run that ended crashed, and why as far as the system tells: a crash dump the run
// left, the system's "Application Error" record of one of its processes, and the cause read from
// that record. A crash is logged and, once the launch watch has settled the launch, becomes the
// launch problem GAME_CRASHED.

#include "core/diagnostics/crash.h"
#include "core/snapshot/errors.h"
#include "runtime/readiness/readiness_port.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

// The game's crash dumps; none without a known game install, or when they could not be listed.
asio::awaitable<std::optional<std::vector<core::CrashDump>>> list_game_dumps(CrashWatchPort port);

// At a run's start: notes the game's process ids and the dumps already there into run `run`, if
// it is still the current one.
asio::awaitable<void> note_game_dumps(CrashWatchPort port, std::uint64_t run);

// At a run's end: looks twice for what the run left, logs a crash and records it as the launch
// problem. The cancel signal ends it without a trace.
asio::awaitable<void> watch_game_crash(CrashWatchPort port, GameRun run);

// "game crashed: dump …, Windows record …, cause …".
[[nodiscard]] std::string crash_line(const std::optional<std::string>& dump,
                                     const std::optional<core::CrashRecord>& record,
                                     const std::optional<core::CrashCause>& cause);

}  // namespace kovra::runtime
