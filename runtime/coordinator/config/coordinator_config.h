#pragma once

// The coordinator's fixed configuration: built once by the program's setup from the values compiled
// into it (compiled_config.h), copied into the coordinator and never changed afterwards, so it is
// read without a lock.

#include "runtime/async/clock.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::runtime {

using Duration = async::Clock::duration;

// What a successful install download yields: the verified package, ready to hand to its installer.
// One shot; `run` blocks (it starts the new program and ends this one), so it runs on the blocking
// pool. It returns only when installing failed, with the failure's text.
class PreparedInstall {
 public:
  virtual ~PreparedInstall() = default;
  virtual std::string run() = 0;
};

// The launcher's own update channel, built by the window program. The coordinator only holds it and
// hands it to the update operations.
class LauncherUpdater {
 public:
  virtual ~LauncherUpdater() = default;
  // Asks the update manifest for a newer version: its version text, none when there is none, or the
  // failure's text.
  virtual asio::awaitable<std::expected<std::optional<std::string>, std::string>> check() = 0;
  // Looks at the offer again and, when it still offers `version`, downloads and verifies the
  // package: the install step, or the failure's text.
  virtual asio::awaitable<std::expected<std::unique_ptr<PreparedInstall>, std::string>> install(
      std::string version) = 0;
};

struct CoordinatorConfig {
  std::string version;
  std::string builtin_servers;             // a JSON server list, read as "servers.json (built-in)"
  std::vector<std::string> document_keys;  // base64 P-256 public keys, tried in order
  std::optional<std::string> catalog_url;
  std::optional<std::string> data_base_url;  // "https://…/"
  std::optional<std::string> site_url;       // "https://…/"; none: no site in this build
  std::optional<std::string> relay_address;  // IPv4 text
  // Steam's Web API, which the connection checkup asks (tests aim it at a local server).
  std::string steam_web_api_url = "https://api.steampowered.com";
  // Origins ("https://host" or "https://host:port") whose news covers may be fetched from this
  // computer or a private network. Empty in the program: a cover comes from a public address only.
  std::vector<std::string> cover_origins_admitted;

  Duration readiness_period;
  Duration readiness_period_unfocused;
  Duration live_servers_period;
  Duration steam_watch_period;
  Duration launch_watch_interval;
  Duration launch_settle_time;
  Duration workshop_details_ttl;
  Duration workshop_details_ttl_unready;
  Duration workshop_details_retry;
  Duration steam_close_wait;
  Duration steam_restart_wait;
  Duration steam_restart_hold;
  Duration catalog_period;
  Duration catalog_retry;
  Duration passport_grace;
  Duration passport_retry;
  Duration update_check_period;
  Duration update_check_retry;
  Duration news_period;
  Duration news_refresh_min_interval;
  Duration weather_period;
  Duration admission_period;
  Duration admission_period_closed;
  Duration mods_watch_period;
  Duration mods_request_stall_limit;
  Duration mods_request_backoff;
  Duration signin_browser_wait;
  Duration site_refresh_period;
  Duration site_refresh_retry;
  Duration played_min_interval;
  Duration played_period;

  std::uint64_t min_catalog_revision = 0;
  std::shared_ptr<LauncherUpdater> updater;  // none: this build does not update itself
};

// The build's raw texts, each as compiled in (a final line feed included).
struct CompiledValues {
  std::string_view version;
  std::string_view builtin_servers;
  std::vector<std::string_view> document_keys;
  std::string_view catalog_url;
  std::string_view data_base_url;
  std::string_view site_url;
  std::string_view relay_address;
  std::string_view update_manifest_url;
  std::string_view update_public_key;
};

// Builds the updater from the trimmed manifest address and public key; none when it cannot.
using UpdaterFactory = std::function<std::shared_ptr<LauncherUpdater>(std::string_view manifest_url,
                                                                      std::string_view public_key)>;

// The configuration of a build: texts trimmed of white space at both ends, addresses kept only in
// their accepted form, the durations of this build.
[[nodiscard]] CoordinatorConfig build_coordinator_config(const CompiledValues& values,
                                                         const UpdaterFactory& make_updater = {});

// The durations of this build on an otherwise empty configuration.
[[nodiscard]] CoordinatorConfig default_durations();

// A data base address is kept only when it starts with "https://" and ends with "/".
[[nodiscard]] std::optional<std::string> parse_data_base_url(std::string_view text);

// How old a stored launch journal may be and still be watched: four watch intervals and the settle
// time.
[[nodiscard]] Duration launch_journal_age_limit(const CoordinatorConfig& config);

}  // namespace kovra::runtime
