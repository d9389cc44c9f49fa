#pragma once

// The platform handle's operations on the network path, the computer's facts, administrator
// actions, the hosts file, the sign-in callback server, the community files and the Steam
// account. Each hands its arguments to the rule that does the work, with the context's system
// services and data directory, so the coordinator sees one handle and tests swap the services.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/state_files.h"
#include "platform/base/clock.h"
#include "platform/context/admin_actions.h"
#include "platform/context/context.h"
#include "platform/context/event_logs.h"
#include "platform/context/pc_facts.h"
#include "platform/net/network_path.h"
#include "platform/net/signin_callback.h"
#include "platform/steam/steam_accounts.h"
#include "platform/storage/community_files.h"

namespace kovra::platform {

[[nodiscard]] std::optional<std::vector<core::NetworkAdapter>> adapters_for_host(
    const PlatformContext& context, const std::optional<std::string>& host);
[[nodiscard]] std::optional<std::vector<core::TraceHop>> trace_route_to_host(
    const PlatformContext& context, std::string_view host);
// The interface index as the decimal text `best_interface_for_host` gives.
[[nodiscard]] std::optional<core::LinkSample> link_sample(const PlatformContext& context,
                                                          std::string_view if_index);
[[nodiscard]] std::optional<core::RouteView> route_view(const PlatformContext& context,
                                                        const core::Ipv4Address& destination);
[[nodiscard]] std::optional<std::string> best_interface_for_host(const PlatformContext& context,
                                                                 std::string_view host);
[[nodiscard]] AdminResult run_route_changes(const PlatformContext& context,
                                            const core::RouteChange& change);

[[nodiscard]] std::vector<std::pair<std::string, std::string>> windows_version_text(
    const PlatformContext& context);
[[nodiscard]] core::PcFacts collect_pc_facts(const PlatformContext& context,
                                             const std::optional<core::GameInstall>& install,
                                             bool battleye_failed);
[[nodiscard]] std::optional<bool> read_proxy_settings(const PlatformContext& context);
[[nodiscard]] std::optional<std::vector<core::CrashRecord>> recent_app_crashes(
    const PlatformContext& context, std::uint64_t seconds);
[[nodiscard]] std::optional<std::vector<core::CrashDump>> list_crash_dumps(
    const PlatformContext& context);
[[nodiscard]] AdminResult apply_fix(const PlatformContext& context, core::Fix fix,
                                    const std::optional<core::GameInstall>& install);

[[nodiscard]] std::optional<std::string> read_hosts_file(const PlatformContext& context);
// On: the build's relay address; off: the relay lines removed. No address from outside reaches
// the elevated script.
[[nodiscard]] AdminResult set_battleye_relay_hosts(const PlatformContext& context, bool on);

[[nodiscard]] std::expected<LoopbackListener, PlatformError> bind_loopback_listener(
    const PlatformContext& context);
// "no system randomness" when the system's secure source fails.
[[nodiscard]] std::expected<void, PlatformError> fill_random(const PlatformContext& context,
                                                             std::span<std::uint8_t> buffer);

[[nodiscard]] std::expected<std::optional<core::SigninKey>, PlatformError> read_signin_key(
    const PlatformContext& context);
[[nodiscard]] std::expected<void, PlatformError> write_signin_key(
    const PlatformContext& context, const std::optional<std::string>& key);
[[nodiscard]] std::expected<std::optional<std::string>, PlatformError> read_news_cache(
    const PlatformContext& context, core::NewsSource source);
[[nodiscard]] std::expected<void, PlatformError> write_news_cache(
    const PlatformContext& context, core::NewsSource source,
    const std::optional<std::string>& bytes);
[[nodiscard]] core::ReadState read_read_state(const PlatformContext& context);
[[nodiscard]] std::expected<void, PlatformError> write_news_read_state(
    const PlatformContext& context, const core::ReadState& state, const WallClock& wall);
[[nodiscard]] std::optional<std::string> read_news_cover(const PlatformContext& context,
                                                         std::string_view key);
[[nodiscard]] bool cover_is_cached(const PlatformContext& context, std::string_view key);
[[nodiscard]] std::expected<void, PlatformError> write_news_cover(const PlatformContext& context,
                                                                  std::string_view key,
                                                                  std::string_view bytes);
[[nodiscard]] std::expected<void, PlatformError> prune_news_covers(
    const PlatformContext& context, std::span<const std::string> kept);

[[nodiscard]] std::expected<std::optional<core::SteamAccount>, std::string> list_steam_accounts(
    const PlatformContext& context, const std::filesystem::path& steam_dir);

}  // namespace kovra::platform
