#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::core {

// What "status.json" says of a server.
struct StatusReading {
  std::optional<std::uint64_t> next_restart_at;
  std::uint64_t published_at = 0;
  std::uint64_t observed_at = 0;
  bool operator==(const StatusReading&) const = default;
};

[[nodiscard]] std::optional<std::string> world_document_path(std::string_view instance);
[[nodiscard]] std::optional<std::string> status_document_path(std::string_view instance);
[[nodiscard]] std::optional<std::string> admission_document_path(std::string_view instance);

// The next restart, when the reading was observed within 15 minutes of `now` (either side) and the
// restart still lies ahead of both.
[[nodiscard]] std::optional<std::uint64_t> fresh_within_window(const StatusReading& reading, std::uint64_t now);

}  // namespace kovra::core
