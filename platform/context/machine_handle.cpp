#include "platform/context/machine_handle.h"

#include "platform/storage/stored_records.h"

namespace kovra::platform {

std::optional<std::vector<core::NetworkAdapter>> adapters_for_host(
    const PlatformContext& context, const std::optional<std::string>& host) {
  return adapters_for_host(context.os(), host);
}

std::optional<std::vector<core::TraceHop>> trace_route_to_host(const PlatformContext& context,
                                                               std::string_view host) {
  return trace_route_to_host(context.os(), host);
}

std::optional<core::LinkSample> link_sample(const PlatformContext& context,
                                            std::string_view if_index) {
  return link_sample_of(context.os(), if_index);
}

std::optional<core::RouteView> route_view(const PlatformContext& context,
                                          const core::Ipv4Address& destination) {
  return route_view(context.os(), destination);
}

std::optional<std::string> best_interface_for_host(const PlatformContext& context,
                                                   std::string_view host) {
  return best_interface_for_host(context.os(), host);
}

AdminResult run_route_changes(const PlatformContext& context, const core::RouteChange& change) {
  return run_route_changes(context.os(), change);
}

std::vector<std::pair<std::string, std::string>> windows_version_text(
    const PlatformContext& context) {
  return windows_version_text(context.os());
}

core::PcFacts collect_pc_facts(const PlatformContext& context,
                               const std::optional<core::GameInstall>& install,
                               bool battleye_failed) {
  return collect_pc_facts(context.os(), install, battleye_failed);
}

std::optional<bool> read_proxy_settings(const PlatformContext& context) {
  return read_proxy_settings(context.os());
}

std::optional<std::vector<core::CrashRecord>> recent_app_crashes(const PlatformContext& context,
                                                                 std::uint64_t seconds) {
  return recent_app_crashes(context.os(), seconds);
}

std::optional<std::vector<core::CrashDump>> list_crash_dumps(const PlatformContext& context) {
  return list_crash_dumps(context.os());
}

AdminResult apply_fix(const PlatformContext& context, core::Fix fix,
                      const std::optional<core::GameInstall>& install) {
  return apply_fix(context.os(), fix, install);
}

std::optional<std::string> read_hosts_file(const PlatformContext& context) {
  return read_hosts_file(context.os());
}

AdminResult set_battleye_relay_hosts(const PlatformContext& context, bool on) {
  return set_battleye_relay_hosts(
      context.os(), on ? std::optional<std::string>(kBattleyeRelayAddress) : std::nullopt);
}

std::expected<LoopbackListener, PlatformError> bind_loopback_listener(const PlatformContext&) {
  return bind_loopback_listener();
}

std::expected<void, PlatformError> fill_random(const PlatformContext& context,
                                               std::span<std::uint8_t> buffer) {
  if (!context.os().places->fill_random(buffer))
    return std::unexpected(PlatformError::other("no system randomness"));
  return {};
}

std::expected<std::optional<core::SigninKey>, PlatformError> read_signin_key(
    const PlatformContext& context) {
  return read_signin_key(context.data_dir());
}

std::expected<void, PlatformError> write_signin_key(const PlatformContext& context,
                                                    const std::optional<std::string>& key) {
  return write_signin_key(context.data_dir(), key);
}

std::expected<std::optional<std::string>, PlatformError> read_news_cache(
    const PlatformContext& context, core::NewsSource source) {
  return read_news_cache(context.data_dir(), source);
}

std::expected<void, PlatformError> write_news_cache(const PlatformContext& context,
                                                    core::NewsSource source,
                                                    const std::optional<std::string>& bytes) {
  return write_news_cache(context.data_dir(), source, bytes);
}

core::ReadState read_read_state(const PlatformContext& context) {
  return read_read_state(context.data_dir());
}

std::expected<void, PlatformError> write_news_read_state(const PlatformContext& context,
                                                         const core::ReadState& state,
                                                         const WallClock& wall) {
  return write_news_read_state(context.data_dir(), state, wall);
}

std::optional<std::string> read_news_cover(const PlatformContext& context, std::string_view key) {
  return read_news_cover(context.data_dir(), key);
}

bool cover_is_cached(const PlatformContext& context, std::string_view key) {
  return cover_is_cached(context.data_dir(), key);
}

std::expected<void, PlatformError> write_news_cover(const PlatformContext& context,
                                                    std::string_view key, std::string_view bytes) {
  return write_news_cover(context.data_dir(), key, bytes);
}

std::expected<void, PlatformError> prune_news_covers(const PlatformContext& context,
                                                     std::span<const std::string> kept) {
  return prune_news_covers(context.data_dir(), kept);
}

std::expected<std::optional<core::SteamAccount>, std::string> list_steam_accounts(
    const PlatformContext& context, const std::filesystem::path& steam_dir) {
  return list_steam_accounts(context.os(), steam_dir);
}

}  // namespace kovra::platform
