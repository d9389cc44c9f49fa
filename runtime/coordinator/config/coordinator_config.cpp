#include "runtime/coordinator/config/coordinator_config.h"

#include "core/community/signin.h"
#include "core/encoding/ipv4.h"
#include "core/records/text_rules.h"

#include <chrono>

namespace kovra::runtime {

namespace {

std::optional<std::string> trimmed_or_none(std::string_view text) {
  const auto trimmed = core::trim_white_space(text);
  if (trimmed.empty()) {
    return std::nullopt;
  }
  return std::string(trimmed);
}

}  // namespace

std::optional<std::string> parse_data_base_url(std::string_view text) {
  const auto trimmed = core::trim_white_space(text);
  if (trimmed.size() < 8 || !trimmed.starts_with("https://") || !trimmed.ends_with('/')) {
    return std::nullopt;
  }
  return std::string(trimmed);
}

CoordinatorConfig default_durations() {
  using std::chrono::seconds;
  CoordinatorConfig c;
  c.readiness_period = seconds(3);
  c.readiness_period_unfocused = seconds(10);
  c.live_servers_period = seconds(20);
  c.steam_watch_period = seconds(30);
  c.launch_watch_interval = seconds(45);
  c.launch_settle_time = seconds(60);
  c.workshop_details_ttl = seconds(300);
  c.workshop_details_ttl_unready = seconds(60);
  c.workshop_details_retry = seconds(30);
  c.steam_close_wait = seconds(30);
  c.steam_restart_wait = seconds(15);
  c.steam_restart_hold = seconds(600);
  c.catalog_period = seconds(3600);
  c.catalog_retry = seconds(300);
  c.passport_grace = seconds(60);
  c.passport_retry = seconds(30);
  c.update_check_period = seconds(21600);
  c.update_check_retry = seconds(1800);
  c.news_period = seconds(1800);
  c.news_refresh_min_interval = seconds(15);
  c.weather_period = seconds(60);
  c.admission_period = seconds(30);
  c.admission_period_closed = seconds(10);
  c.mods_watch_period = seconds(1);
  c.mods_request_stall_limit = seconds(900);
  c.mods_request_backoff = seconds(60);
  c.signin_browser_wait = seconds(600);
  c.site_refresh_period = seconds(21600);
  c.site_refresh_retry = seconds(300);
  c.played_min_interval = seconds(60);
  c.played_period = seconds(300);
  c.min_catalog_revision = 0;
  return c;
}

CoordinatorConfig build_coordinator_config(const CompiledValues& values,
                                           const UpdaterFactory& make_updater) {
  auto c = default_durations();
  c.version = std::string(values.version);
  c.builtin_servers = std::string(values.builtin_servers);
  c.document_keys.assign(values.document_keys.begin(), values.document_keys.end());
  c.catalog_url = trimmed_or_none(values.catalog_url);
  c.data_base_url = parse_data_base_url(values.data_base_url);
  const auto manifest = core::trim_white_space(values.update_manifest_url);
  const auto public_key = core::trim_white_space(values.update_public_key);
  if (!manifest.empty() && !public_key.empty() && make_updater) {
    c.updater = make_updater(manifest, public_key);
  }
  c.site_url = core::parse_site_base_url(values.site_url);
  // The relay is also the query host, the game's "-connect=" host and a route target: IPv4 only.
  c.relay_address = trimmed_or_none(values.relay_address);
  if (c.relay_address && !core::parse_ipv4(*c.relay_address)) {
    c.relay_address.reset();
  }
  return c;
}

Duration launch_journal_age_limit(const CoordinatorConfig& config) {
  return 4 * config.launch_watch_interval + config.launch_settle_time;
}

}  // namespace kovra::runtime
