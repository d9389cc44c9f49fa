#pragma once

// The connection checkup: what lies between this computer and the chosen game server, and what
// on the computer stands in the game's way, measured once and kept as the state's Checkup.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "core/network/probes.h"
#include "core/snapshot/problem.h"
#include "platform/net/http.h"
#include "runtime/async/cancel_signal.h"
#include "runtime/network/connection_port.h"
#include "runtime/ops/call_site_run.h"

namespace kovra::runtime {

// The six well-known names whose hosts-file entries the checkup reports: Steam's web, community,
// content, static-content and server domains, then the anti-cheat service's.
inline constexpr std::string_view kCheckupWatchedHosts[] = {
    "store.steampowered.com", "steamcommunity.com",   "steamcontent.com",
    "steamstatic.com",        "api.steampowered.com", "battleye.com",
};

// Steam's Web API path that the checkup asks, below the configured Web API base.
inline constexpr std::string_view kSteamApiProbePath = "/ISteamWebAPIUtil/GetServerInfo/v1/";

// How long the six probes may take together.
inline constexpr auto kCheckupProbeLimit = std::chrono::seconds(60);

// The "Date" header as the clock finding may use it: only visible ASCII and tabs.
[[nodiscard]] std::optional<std::string> usable_date_header(const std::optional<std::string>& date);

// What one answer, failure or cancellation means for the checkup.
[[nodiscard]] core::HttpProbe probe_from_outcome(const platform::HttpOutcome& outcome);

// One GET to `url`, whatever it answers, without reading a body. Never fails: a client that could
// not be built, an address that does not parse or a transport failure become the outcome.
[[nodiscard]] asio::awaitable<core::HttpProbe> http_probe(ContextRef ctx, std::string url,
                                                          async::CancelSignal cancel);

// The names whose hosts-file entries matter: the watched ones, the data host's name, and the
// server host when it is a name rather than an address literal.
[[nodiscard]] std::vector<std::string> checkup_host_names(
    const std::optional<std::string>& data_host_url, const std::optional<std::string>& server_host);

// The mods whose files the PC probe checks: the readiness record's rows that are neither missing
// nor downloading, and only while that record is `server_id`'s.
[[nodiscard]] std::vector<core::DamagedMod> checkup_mods_to_check(const CoordinatorState& state,
                                                                  const std::string& server_id);
[[nodiscard]] std::vector<core::DamagedMod> checkup_mods_to_check(const EvaluationState& evaluation,
                                                                  const std::string& server_id);

// The admission figure of the checkup: 1 open, 0 closed, 2 when the kept record is not the
// chosen server's or lies more than 90 s from `now`.
[[nodiscard]] core::ServerAdmission checkup_admission(const CoordinatorState& state,
                                                      const std::optional<std::string>& server_id,
                                                      std::optional<std::uint64_t> now);
[[nodiscard]] core::ServerAdmission checkup_admission(const InstanceDocsState& docs,
                                                      const std::optional<std::string>& server_id,
                                                      std::optional<std::uint64_t> now);

// The body of `check_connection`: success once the checkup is stored (or at once while one
// runs), else ACTION_FAILED {CHECK_CONNECTION, "timed out"} when the probes ran out of time or
// the coordinator stopped.
[[nodiscard]] asio::awaitable<std::expected<void, core::Problem>> run_checkup(ConnectionPort port);

}  // namespace kovra::runtime
