/*
 * Turns fetched bytes into small typed readings: a server's weather, its next restart, whether it
 * accepts players, and the played-time answer. The two signed documents share one path, in which
 * the envelope is opened with the key, its instance is matched and the data is then parsed and
 * checked. Admission is plain JSON, so its reader makes the schema, version and instance checks
 * itself and reports them with its own problem type. Nothing is kept between calls. The current
 * time enters only in the freshness test, which takes a status reading that was made earlier.
 */
#include "core/catalog/instance_documents.h"

#include <cmath>

#include "core/catalog/pointer.h"
#include "core/catalog/server.h"
#include "core/catalog/signed.h"
#include "core/encoding/utc_time.h"
#include "core/json/json.h"
#include "core/records/documents.h"
#include "core/records/site.h"

namespace kovra::core {
namespace {

constexpr std::uint64_t kFreshWindowSecs = 900;
// A longer queue is left out of the reading, not refused. The bound also keeps the narrowing to 32
// bits lossless.
constexpr std::uint64_t kMaxQueue = 10000;
// Applies on both sides of zero, to the rounded value.
constexpr double kMaxTemperature = 100;
constexpr double kMaxWind = 200;

// An opened instance document must describe the instance that was fetched.
std::expected<OpenedDocument, FeedProblem> open_instance_document(std::string_view bytes,
                                                                  std::string_view key_text,
                                                                  std::string_view instance,
                                                                  std::string_view schema,
                                                                  VersionRange versions) {
  auto opened = open_signed_document(bytes, key_text, schema, versions);
  // The signature alone does not settle this: servers without a showcase key share the catalog's,
  // so one server's document could open correctly in place of another's.
  if (opened && opened->instance != instance)
    return std::unexpected(FeedProblem::WrongSchema);
  return opened;
}

// The match is exact, case included. An unknown word is no error for the caller: the world reading
// is then returned without weather.
std::optional<Sky> sky_from_word(std::string_view word) {
  static constexpr std::pair<std::string_view, Sky> kWords[] = {
      {"clear", Sky::Clear}, {"cloudy", Sky::Cloudy}, {"overcast", Sky::Overcast},
      {"fog", Sky::Fog},     {"rain", Sky::Rain},     {"snow", Sky::Snow},
  };
  for (const auto& [text, sky] : kWords) {
    if (word == text)
      return sky;
  }
  return std::nullopt;
}

// A missing reason and an unknown word both become Other, so a new word from the host does not
// cost the whole document.
Closed closed_reason(const std::optional<std::string>& reason) {
  if (!reason)
    return Closed::Other;
  if (*reason == "restart")
    return Closed::Restart;
  if (*reason == "starting")
    return Closed::Starting;
  if (*reason == "closed_by_admin")
    return Closed::ByAdmin;
  if (*reason == "down")
    return Closed::Down;
  return Closed::Other;
}

// Missing text and unreadable text look the same in the result. A caller that must tell them apart
// has to test the text as well, as read_played_answer does.
std::optional<std::uint64_t> utc_time_of(const std::optional<std::string>& text) {
  return text ? parse_utc_timestamp(*text) : std::nullopt;
}

}  // namespace

std::string_view admission_problem_text(AdmissionProblem problem) {
  switch (problem) {
    case AdmissionProblem::NotJson:
      return "NotJson";
    case AdmissionProblem::WrongSchema:
      return "WrongSchema";
    case AdmissionProblem::NewerVersion:
      return "NewerVersion";
    case AdmissionProblem::WrongServer:
      return "WrongServer";
    case AdmissionProblem::BadData:
      return "BadData";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new enumerator is not handled.
  return "BadData";
}

void log_form_append(std::string& out, AdmissionProblem problem) {
  out += admission_problem_text(problem);
}

std::optional<std::string> world_document_path(std::string_view instance) {
  return instance_document_path(instance, "world.json");
}

std::optional<std::string> status_document_path(std::string_view instance) {
  return instance_document_path(instance, "status.json");
}

std::optional<std::string> admission_document_path(std::string_view instance) {
  return instance_document_path(instance, "admission.json");
}

// Ends in one of three ways: an error, a reading with only its publishing time, or a full one.
// Missing parts are looked for first, then the ranges, then the sky word, so a temperature of 300
// is refused even beside an unknown sky, but goes unnoticed when the wind is missing.
std::expected<WorldReading, FeedProblem> read_world_document(std::string_view bytes,
                                                             std::string_view key_text,
                                                             std::string_view instance) {
  auto opened = open_instance_document(bytes, key_text, instance, "world", {1, 1});
  if (!opened)
    return std::unexpected(opened.error());
  const auto data = world_data_from_value(std::move(opened->data));
  if (!data)
    return std::unexpected(FeedProblem::BadData);
  WorldReading reading{opened->published_at, std::nullopt};
  // One arm is nullopt, so the conditional makes a temporary optional. Binding it to a const
  // reference keeps it alive until the function returns.
  const auto& wind_speed = data->weather ? data->weather->wind_speed : std::nullopt;
  if (!data->sky || !data->temperature || !data->temperature->now || !wind_speed ||
      !wind_speed->now)
    return reading;
  // The temperature is judged once rounded (100.4 passes), the wind as sent (-0.1 does not).
  const double temperature = std::round(*data->temperature->now);
  const double wind = *wind_speed->now;
  // Written as a negated "in range" so that NaN, which fails each comparison, is refused too. The
  // integer casts below rely on these bounds. A temperature of 100.5 rounds to 101 and is refused;
  // a wind of 200.3 is refused although it would round to 200.
  if (!(temperature >= -kMaxTemperature && temperature <= kMaxTemperature) ||
      !(wind >= 0 && wind <= kMaxWind)) {
    return std::unexpected(FeedProblem::BadData);
  }
  const auto sky = sky_from_word(*data->sky);
  if (!sky)
    return reading;
  reading.weather = Weather{static_cast<std::int32_t>(temperature), *sky,
                            static_cast<std::uint32_t>(std::round(wind)), opened->observed_at};
  return reading;
}

std::expected<StatusReading, FeedProblem> read_status_document(std::string_view bytes,
                                                               std::string_view key_text,
                                                               std::string_view instance) {
  auto opened = open_instance_document(bytes, key_text, instance, "status", {2, 2});
  if (!opened)
    return std::unexpected(opened.error());
  const auto data = status_data_from_value(std::move(opened->data));
  if (!data)
    return std::unexpected(FeedProblem::BadData);
  StatusReading reading{std::nullopt, opened->published_at, opened->observed_at};
  // A restart time that is absent, not a string or not a readable timestamp leaves the field
  // empty, and the reading still succeeds.
  if (data->next_restart_at) {
    if (const auto* text = data->next_restart_at->get_if<std::string>()) {
      reading.next_restart_at = parse_utc_timestamp(*text);
    }
  }
  return reading;
}

std::expected<AdmissionReading, AdmissionProblem> read_admission_document(
    std::string_view bytes, std::string_view instance) {
  auto value = json::parse(bytes);
  if (!value)
    return std::unexpected(AdmissionProblem::NotJson);
  const json::Value* schema = value->find("schema");
  const auto* schema_text = schema != nullptr ? schema->get_if<std::string>() : nullptr;
  if (schema_text == nullptr || *schema_text != "admission")
    return std::unexpected(AdmissionProblem::WrongSchema);
  // The version is judged before the document's shape, so a newer format is reported as such and
  // not as bad data. Version 3 gives NewerVersion; 0 or a missing version gives BadData, because
  // an empty optional also differs from 1.
  const auto version = member_u64(*value, "version");
  if (version && *version >= 2)
    return std::unexpected(AdmissionProblem::NewerVersion);
  if (version != 1)
    return std::unexpected(AdmissionProblem::BadData);
  // The value is moved from here, so `schema` and `schema_text`, which point into it, must not be
  // used below.
  auto raw = raw_admission_from_value(std::move(*value));
  if (!raw)
    return std::unexpected(AdmissionProblem::BadData);
  if (raw->instance != instance)
    return std::unexpected(AdmissionProblem::WrongServer);
  const auto observed_at = parse_utc_timestamp(raw->observed_at);
  if (!observed_at)
    return std::unexpected(AdmissionProblem::BadData);
  if (raw->accepting) {
    AdmissionReading::Accepting open;
    if (raw->queue) {
      // A queue of 10001, or one that is not an unsigned integer, is dropped while the server
      // still counts as accepting.
      if (const auto* n = raw->queue->get_if<std::uint64_t>(); n != nullptr && *n <= kMaxQueue) {
        open.queue = static_cast<std::uint32_t>(*n);
      }
    }
    return AdmissionReading{*observed_at, open};
  }
  AdmissionReading::NotAccepting closed{closed_reason(raw->reason), std::nullopt};
  // An estimate sent with another reason is ignored. A restart without a readable estimate keeps
  // `open_at` empty.
  if (closed.reason == Closed::Restart)
    closed.open_at = utc_time_of(raw->estimated_open_at);
  return AdmissionReading{*observed_at, closed};
}

// No slash is added, so a base without its closing one would run straight into "api".
std::string played_api_path(std::string_view site_base) {
  return std::string(site_base) + "api/game";
}

PlayedAnswer read_played_answer(std::uint16_t status, std::string_view body) {
  if (status == 401)
    return {PlayedAnswer::SignedOut{}};
  // Other success codes, such as 204, count as failed too.
  if (status != 200)
    return {PlayedAnswer::Failed{}};
  auto answer = raw_played_from_bytes(body);
  if (!answer || answer->format != 1)
    return {PlayedAnswer::Failed{}};
  std::vector<PlayedEntry> entries;
  // A null game is a usable answer with no entries, which callers can tell apart from Failed.
  if (answer->game.is_null())
    return {std::move(entries)};
  auto game = game_from_value(std::move(answer->game));
  if (!game)
    return {PlayedAnswer::Failed{}};
  for (json::Value& element : game->servers) {
    auto entry = raw_played_entry_from_value(std::move(element));
    // A bad entry costs only itself.
    if (!entry || !is_server_id(entry->server))
      continue;
    const auto last_seen = utc_time_of(entry->last_seen);
    // An entry without a last-seen time is kept; one whose time is present but unreadable is
    // skipped.
    if (entry->last_seen && !last_seen)
      continue;
    // The first good entry for a server wins. Bad ones were skipped before this test, so they do
    // not block a later good one.
    if (std::ranges::find(entries, entry->server, &PlayedEntry::server) != entries.end())
      continue;
    entries.push_back(PlayedEntry{std::move(entry->server), entry->played_seconds, last_seen});
  }
  return {std::move(entries)};
}

std::optional<Played> find_played_entry(const std::vector<PlayedEntry>& entries,
                                        std::string_view server_id) {
  const auto entry = std::ranges::find(entries, server_id, &PlayedEntry::server);
  // No seconds and no last-seen time counts as nothing known. Zero seconds with a last-seen time
  // is still returned.
  if (entry == entries.end() || (!entry->last_seen && entry->seconds == 0))
    return std::nullopt;
  return Played{entry->seconds, entry->last_seen};
}

std::optional<std::uint64_t> fresh_within_window(const StatusReading& reading, std::uint64_t now) {
  if (!reading.next_restart_at)
    return std::nullopt;
  // The times are unsigned, so the smaller is subtracted from the larger; a plain difference would
  // wrap when the observation lies ahead of the local clock. With `now` 1000, an observation at
  // 1900 has age 900 and still passes, while 1901 does not.
  const std::uint64_t age =
      now >= reading.observed_at ? now - reading.observed_at : reading.observed_at - now;
  if (age > kFreshWindowSecs)
    return std::nullopt;
  const std::uint64_t at = *reading.next_restart_at;
  // With `now` 1000 and an observation at 1900, a restart at 1500 is dropped: it is ahead of this
  // clock but already past when it was observed.
  if (at > now && at > reading.observed_at)
    return at;
  return std::nullopt;
}

}  // namespace kovra::core
