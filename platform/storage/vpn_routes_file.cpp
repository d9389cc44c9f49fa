/*
 * Loads and stores the launcher's VPN route record as one file under the data folder. Reading
 * keeps the cases apart: no file gives an empty record, while a failed read and a text that does
 * not parse give errors. Saving has the file already in place judged by the same parser, so both
 * paths agree on what is readable.
 */
#include "platform/storage/vpn_routes_file.h"

#include "platform/storage/data_dir.h"
#include "platform/storage/files.h"

#include <string>
#include "platform/storage/stored_records.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

// Absent bytes count as unreadable, just like bytes that do not parse.
core::ExistingFile judge_routes(std::optional<std::string_view> bytes) {
  if (!bytes || !core::route_record_from_bytes(*bytes))
    return core::ExistingFile::Unreadable;
  return core::ExistingFile::Readable;
}

}  // namespace

std::expected<core::RouteRecord, PlatformError> read_vpn_routes(const fs::path& data_dir) {
  auto bytes = read_file_whole(data_file(data_dir, core::kVpnRoutesFile));
  if (!bytes)
    return std::unexpected(bytes.error());
  if (!*bytes)
    return core::RouteRecord{};
  auto record = core::route_record_from_bytes(**bytes);
  if (!record)
    return std::unexpected(PlatformError::other(std::move(record.error())));
  return std::move(*record);
}

std::expected<void, PlatformError> save_vpn_routes(const fs::path& data_dir,
                                                   const core::RouteRecord& record,
                                                   const WallClock& wall) {
  std::string bytes = core::serialize_route_record(record);
  bytes.push_back('\n');
  // Judged whole, as read_vpn_routes reads it.
  return write_keeping_unreadable(data_file(data_dir, core::kVpnRoutesFile),
                                  {.judge = &judge_routes, .max = UINT64_MAX}, bytes, wall);
}

}  // namespace kovra::platform
