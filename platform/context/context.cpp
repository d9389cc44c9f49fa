#include "platform/context/context.h"

#include <fmt/format.h>

#include "core/encoding/utf8.h"
#include "platform/steam/workshop_items.h"
#include "platform/storage/data_dir.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

PlatformContext::PlatformContext(LogWriter log, fs::path data_dir,
                                 std::expected<std::shared_ptr<HttpClient>, std::string> http,
                                 std::shared_ptr<const OsServices> os,
                                 std::optional<fs::path> steam_dir_setting)
    : log_(std::move(log)),
      data_dir_(std::move(data_dir)),
      http_(std::move(http)),
      os_(std::move(os)),
      steam_dir_setting_(std::move(steam_dir_setting)),
      workshop_scans_(std::make_shared<WorkshopScans>()) {}

std::string PlatformContext::read_log_tail() const {
  return platform::read_log_tail(log_, kLogTailBytes);
}

HttpOutcome PlatformContext::http_request(const HttpRequest& request, std::stop_token stop) const {
  if (!http_)
    return HttpFailed{http_.error(), std::nullopt};
  return platform::http_request(**http_, request, std::move(stop));
}

std::expected<std::shared_ptr<const PlatformContext>, PlatformError> init_logs_and_http(
    const fs::path& data_dir, const HttpClientOptions& http_options,
    std::shared_ptr<const WallClock> wall) {
  auto log = open_log_writer(data_dir / "logs", std::move(wall));
  if (!log)
    return std::unexpected(log.error());
  // Saves killed midway leave their temporary files; their names carry the dead process's id, so
  // nothing else would ever remove them.
  const DataDirCleanUp cleaned = remove_stale_temp_files_in(data_dir);
  if (cleaned.removed > 0)
    log->line(fmt::format("data directory: {} left-over temporary files removed", cleaned.removed));
  for (fs::path link : cleaned.links)
    log->line(
        fmt::format("data directory: {} is a link: left-over temporary files are not "
                    "looked for through it",
                    path_text(link.make_preferred())));
  return std::make_shared<const PlatformContext>(std::move(*log), data_dir,
                                                 build_http_client(http_options));
}

std::optional<fs::path> profile_dir_from(const char* value) {
  if (value == nullptr || value[0] == '\0' || !core::utf8_valid(value))
    return std::nullopt;
  return text_path(value);
}

}  // namespace kovra::platform
