#include "runtime/community/weather_worker.h"

#include "core/catalog/instance_documents.h"
#include "core/json/log_form.h"
#include "core/snapshot/community_json.h"
#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/coordinator/selection/instance_documents.h"
#include "runtime/coordinator/state/game_state.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>

namespace kovra::runtime {

namespace {

// The weather one round took from the world document.
struct WeatherTaken {
  std::optional<core::Weather> weather;
  std::uint64_t published = 0;
};

// What one document gave: the message to log (none when all went well) and the value to keep
// (none after a failed fetch, which keeps what is held).
template <class Value>
struct DocumentOutcome {
  std::optional<std::string> message;
  std::optional<Value> value;
  bool forget = false;  // the held value becomes unset
};

std::string rejected(core::FeedProblem problem) {
  return fmt::format("rejected: {}", core::log_form(problem));
}

DocumentOutcome<WeatherTaken> read_world(const std::expected<OptionalDocument, std::string>& got,
                                         const ShowcaseTarget& target) {
  using Outcome = DocumentOutcome<WeatherTaken>;
  if (!got) {
    return Outcome{fmt::format("not read: {}", got.error()), std::nullopt, false};
  }
  if (!*got) {
    return Outcome{"not on the showcase", WeatherTaken{}, false};
  }
  auto read = core::read_world_document(**got, target.showcase_key, target.instance_id);
  if (!read) {
    return Outcome{rejected(read.error()), WeatherTaken{}, false};
  }
  std::optional<std::string> message;
  if (!read->weather) {
    message = "no weather in it";
  }
  return Outcome{std::move(message), WeatherTaken{read->weather, read->published_at}, false};
}

DocumentOutcome<core::StatusReading> read_status(
    const std::expected<OptionalDocument, std::string>& got, const ShowcaseTarget& target) {
  using Outcome = DocumentOutcome<core::StatusReading>;
  if (!got) {
    return Outcome{fmt::format("not read: {}", got.error()), std::nullopt, false};
  }
  if (!*got) {
    return Outcome{"not on the showcase", std::nullopt, true};
  }
  auto read = core::read_status_document(**got, target.showcase_key, target.instance_id);
  if (!read) {
    return Outcome{rejected(read.error()), std::nullopt, true};
  }
  std::optional<std::string> message;
  if (!read->next_restart_at) {
    message = "no next restart in it";
  }
  return Outcome{std::move(message), std::move(*read), false};
}

// Keeps the line as the last one logged when it differs from it; the line to log, if any. A round
// without a line clears the memory, so a failure that comes back is logged again.
std::optional<std::string> note_line(std::optional<std::string>& last,
                                     std::optional<std::string> line) {
  if (line == last) {
    return std::nullopt;
  }
  last = line;
  return line;
}

std::optional<std::string> document_line(std::string_view what, const ShowcaseTarget& target,
                                         const std::optional<std::string>& message) {
  if (!message) {
    return std::nullopt;
  }
  return fmt::format("{}: {} {}", what, target.instance_id, *message);
}

// Stores the weather unless the held one is newer; the line to log, if any. The target is still
// the round's.
std::optional<std::string> keep_weather(InstanceDocsState& docs, const ShowcaseTarget& target,
                                        DocumentOutcome<WeatherTaken> outcome) {
  if (auto& taken = outcome.value) {
    // A document without a stamp always replaces; a stamped one only when not older.
    if (!docs.weather_published || taken->published == 0 ||
        taken->published >= *docs.weather_published) {
      docs.weather_record = taken->weather;
      docs.weather_published = taken->published;
    }
  }
  return note_line(docs.weather_line, document_line("weather", target, outcome.message));
}

std::optional<std::string> keep_status(InstanceDocsState& docs, const ShowcaseTarget& target,
                                       DocumentOutcome<core::StatusReading> outcome) {
  if (outcome.forget) {
    docs.status_record.reset();
  } else if (auto& reading = outcome.value) {
    if (!docs.status_record || reading->published_at >= docs.status_record->published_at) {
      docs.status_record = std::move(*reading);
    }
  }
  return note_line(docs.status_line, document_line("status", target, outcome.message));
}

std::optional<ShowcaseTarget> selected_target(const CoordinatorConfig& config,
                                              const InstanceDocsAreas& a) {
  return showcase_url(config, a.server_list, a.settings);
}

// The round's target is still the one stored and the one the selection names now: a round whose
// server was deselected meanwhile keeps nothing (the publish that saw the change woke the loop).
bool still_target(const CoordinatorConfig& config, const InstanceDocsAreas& a,
                  const ShowcaseTarget& target) {
  return a.instance_docs.weather_target == target && selected_target(config, a) == target;
}

// Step one: the round's target, unless the round is held back or there is none.
std::optional<ShowcaseTarget> take_target(const CoordinatorConfig& config, InstanceDocsAreas& a) {
  auto& docs = a.instance_docs;
  if (resting(a.game)) {
    docs.weather_round_held = true;
    return std::nullopt;
  }
  docs.weather_round_held = false;
  auto target = selected_target(config, a);
  if (target != docs.weather_target) {
    docs.weather_record.reset();
    docs.weather_published.reset();
    docs.status_record.reset();
    docs.weather_target = target;
  }
  return target;
}

}  // namespace

asio::awaitable<void> weather_once(InstanceDocsPort port) {
  const auto& config = port.config();
  auto target = port.with_areas([&](InstanceDocsAreas& a) { return take_target(config, a); });
  port.publish();
  if (!target) {
    co_return;
  }

  auto fetching_world = port.fetch_document(target->world_url, kInstanceStatusBodyLimit);
  const auto world = co_await std::move(fetching_world);
  auto world_outcome = read_world(world, *target);
  struct Kept {
    bool current = false;
    std::optional<std::string> line;
  };
  const auto weather = port.with_areas([&](InstanceDocsAreas& a) {
    if (!still_target(config, a, *target)) {
      return Kept{};
    }
    return Kept{true, keep_weather(a.instance_docs, *target, std::move(world_outcome))};
  });
  if (!weather.current) {
    co_return;
  }
  if (weather.line) {
    port.log_line(*weather.line);
  }

  auto fetching_status = port.fetch_document(target->status_url, kInstanceStatusBodyLimit);
  const auto status = co_await std::move(fetching_status);
  auto status_outcome = read_status(status, *target);
  // A target that moved on meanwhile keeps nothing of this round.
  auto status_line = port.with_areas([&](InstanceDocsAreas& a) -> std::optional<std::string> {
    if (!still_target(config, a, *target)) {
      return std::nullopt;
    }
    return keep_status(a.instance_docs, *target, std::move(status_outcome));
  });
  if (status_line) {
    port.log_line(*status_line);
  }
  port.publish();
}

}  // namespace kovra::runtime
