#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/net/http.h"
#include "platform/os/os_services.h"
#include "platform/storage/log.h"

namespace kovra::platform {

struct WorkshopScans;

// The one shared object through which the launcher reaches the platform: the log writer, the data
// directory, the HTTP client, the system's services and where Steam is when a setting names it.
// Nothing in it changes after creation but what the Workshop scans keep, which guards itself, so
// any number of threads may use it at once.
class PlatformContext {
 public:
  PlatformContext(LogWriter log, std::filesystem::path data_dir,
                  std::expected<std::shared_ptr<HttpClient>, std::string> http,
                  std::shared_ptr<const OsServices> os = system_os_services(),
                  std::optional<std::filesystem::path> steam_dir_setting = std::nullopt);

  [[nodiscard]] const LogWriter& log() const { return log_; }
  [[nodiscard]] const std::filesystem::path& data_dir() const { return data_dir_; }
  // The client, or the text its building failed with.
  [[nodiscard]] const std::expected<std::shared_ptr<HttpClient>, std::string>& http() const {
    return http_;
  }

  [[nodiscard]] const OsServices& os() const { return *os_; }
  // What the Workshop scans keep between rounds (the Steam handle's scan_workshop_items).
  [[nodiscard]] WorkshopScans& workshop_scans() const { return *workshop_scans_; }
  // A Steam folder given by a setting (a Linux Steam install or a test's fixture); it is taken
  // before the registry and the default folder.
  [[nodiscard]] const std::optional<std::filesystem::path>& steam_dir_setting() const {
    return steam_dir_setting_;
  }

  void log_line(std::string_view message) const { log_.line(message); }
  [[nodiscard]] std::filesystem::path log_file_path() const { return log_.path(); }
  // The last 64 KiB of the log (blocking).
  [[nodiscard]] std::string read_log_tail() const;

  // A context whose client could not be built fails every request with the builder's text.
  [[nodiscard]] HttpOutcome http_request(const HttpRequest& request, std::stop_token stop) const;

 private:
  LogWriter log_;
  std::filesystem::path data_dir_;
  std::expected<std::shared_ptr<HttpClient>, std::string> http_;
  std::shared_ptr<const OsServices> os_;
  std::optional<std::filesystem::path> steam_dir_setting_;
  std::shared_ptr<WorkshopScans> workshop_scans_;
};

// Starts the log writer on "logs" in the data directory, stamping lines with `wall`, removes the
// temporary files that killed launcher processes left in the data directory, and builds the HTTP
// client. A client that cannot be built leaves its failure text in the context; only a log writer
// that cannot start fails the creation.
[[nodiscard]] std::expected<std::shared_ptr<const PlatformContext>, PlatformError>
init_logs_and_http(const std::filesystem::path& data_dir,
                   const HttpClientOptions& http_options = {},
                   std::shared_ptr<const WallClock> wall = system_wall_clock());

// The home folder from its environment value: none when unset, empty or not valid UTF-8.
[[nodiscard]] std::optional<std::filesystem::path> profile_dir_from(const char* value);

// The user's home folder from the environment: HOME here, USERPROFILE on Windows.
[[nodiscard]] std::optional<std::filesystem::path> user_profile_dir();

// The folder that holds the programs' data folders of the user: XDG_DATA_HOME, else
// ~/.local/share, as GLib finds it here; the roaming application data (%APPDATA%) on Windows.
// None when the system names none.
[[nodiscard]] std::optional<std::filesystem::path> user_data_base_dir();

}  // namespace kovra::platform
