#pragma once

// The documents the data host publishes for each server under "instances/<id>/": the weather
// ("world.json") and the next restart ("status.json"), both signed envelopes, and the admission
// state ("admission.json"), plain JSON. Also the community site's played-time answer.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/snapshot/community.h"
#include "core/snapshot/problem.h"

namespace kovra::core {

struct WorldReading {
  std::uint64_t published_at = 0;
  // Absent when the document lacks a part of it or names a sky the launcher does not know.
  // Temperature and wind are rounded half away from zero.
  std::optional<Weather> weather;
  bool operator==(const WorldReading&) const = default;
};

// What "status.json" says of a server.
struct StatusReading {
  std::optional<std::uint64_t> next_restart_at;
  std::uint64_t published_at = 0;
  std::uint64_t observed_at = 0;
  bool operator==(const StatusReading&) const = default;
};

struct AdmissionReading {
  struct Accepting {
    std::optional<std::uint32_t> queue;
    bool operator==(const Accepting&) const = default;
  };
  struct NotAccepting {
    Closed reason = Closed::Other;
    std::optional<std::uint64_t> open_at;  // only for a restart
    bool operator==(const NotAccepting&) const = default;
  };
  std::uint64_t observed_at = 0;
  std::variant<Accepting, NotAccepting> state;
  bool operator==(const AdmissionReading&) const = default;
};

// Why an admission document was refused; only ever logged.
enum class AdmissionProblem : std::uint8_t {
  NotJson,
  WrongSchema,
  NewerVersion,
  WrongServer,
  BadData
};

// "NotJson", "WrongSchema", "NewerVersion", "WrongServer", "BadData".
[[nodiscard]] std::string_view admission_problem_text(AdmissionProblem problem);
void log_form_append(std::string& out, AdmissionProblem problem);

struct PlayedEntry {
  std::string server;
  std::uint64_t seconds = 0;
  std::optional<std::uint64_t> last_seen;
  bool operator==(const PlayedEntry&) const = default;
};

// The site's played-time answer: the entries, or the site refused the sign-in key, or it did not
// answer usably.
struct PlayedAnswer {
  struct SignedOut {
    bool operator==(const SignedOut&) const = default;
  };
  struct Failed {
    bool operator==(const Failed&) const = default;
  };
  std::variant<std::vector<PlayedEntry>, SignedOut, Failed> value;
  bool operator==(const PlayedAnswer&) const = default;
};

[[nodiscard]] std::optional<std::string> world_document_path(std::string_view instance);
[[nodiscard]] std::optional<std::string> status_document_path(std::string_view instance);
[[nodiscard]] std::optional<std::string> admission_document_path(std::string_view instance);

// `key_text` is the server's showcase key, or the catalog's when the server has none.
[[nodiscard]] std::expected<WorldReading, FeedProblem> read_world_document(
    std::string_view bytes, std::string_view key_text, std::string_view instance);
[[nodiscard]] std::expected<StatusReading, FeedProblem> read_status_document(
    std::string_view bytes, std::string_view key_text, std::string_view instance);
[[nodiscard]] std::expected<AdmissionReading, AdmissionProblem> read_admission_document(
    std::string_view bytes, std::string_view instance);

// The site's base address (ending in "/") followed by "api/game".
[[nodiscard]] std::string played_api_path(std::string_view site_base);

[[nodiscard]] PlayedAnswer read_played_answer(std::uint16_t status, std::string_view body);

// The played time on `server_id`, when the site knows of any.
[[nodiscard]] std::optional<Played> find_played_entry(const std::vector<PlayedEntry>& entries,
                                                      std::string_view server_id);

// The next restart, when the reading was observed within 15 minutes of `now` (either side) and the
// restart still lies ahead of both.
[[nodiscard]] std::optional<std::uint64_t> fresh_within_window(const StatusReading& reading,
                                                               std::uint64_t now);

}  // namespace kovra::core
