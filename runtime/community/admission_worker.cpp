#include "runtime/community/admission_worker.h"

#include "core/catalog/instance_documents.h"
#include "core/json/log_form.h"
#include "core/snapshot/problem_json.h"
#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/coordinator/selection/instance_documents.h"
#include "runtime/coordinator/state/game_state.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kovra::runtime {

namespace {

struct AdmissionOutcome {
  std::optional<std::string> message;  // none: a document was taken
  std::optional<core::AdmissionReading> admission;
  bool not_found = false;
};

AdmissionOutcome read_admission(const std::expected<OptionalDocument, std::string>& got,
                                const AdmissionTarget& target) {
  if (!got) {
    return {.message = fmt::format("not read: {}", got.error()),
            .admission = std::nullopt,
            .not_found = false};
  }
  if (!*got) {
    return {.message = "not on the showcase", .admission = std::nullopt, .not_found = true};
  }
  auto read = core::read_admission_document(**got, target.instance_id);
  if (!read) {
    return {.message = fmt::format("rejected: {}", core::admission_problem_text(read.error())),
            .admission = std::nullopt,
            .not_found = false};
  }
  return {.message = std::nullopt, .admission = std::move(*read), .not_found = false};
}

std::string admission_state_text(const core::AdmissionReading& admission) {
  if (const auto* closed = std::get_if<core::AdmissionReading::NotAccepting>(&admission.state)) {
    return fmt::format("closed ({})", core::log_form(closed->reason));
  }
  return "open";
}

// Stores what the round took while the target is still the round's; the line to log when it
// changed.
std::optional<std::string> keep_admission(const CoordinatorConfig& config, InstanceDocsAreas& a,
                                          const AdmissionTarget& target, AdmissionOutcome outcome) {
  auto& docs = a.instance_docs;
  // The selection may have moved on while the document was fetched: the publish that saw it woke
  // the loop, and the next round starts from nothing.
  if (docs.admission_target != target ||
      admission_url(config, a.server_list, a.settings) != target) {
    return std::nullopt;
  }
  auto& held = docs.admission_record;
  if (outcome.admission && (!held || held->observed_at <= outcome.admission->observed_at)) {
    held = std::move(outcome.admission);
  }
  if (outcome.not_found) {
    held.reset();
  }
  std::optional<std::string> line;
  if (outcome.message) {
    line = fmt::format("admission: {} {}", target.instance_id, *outcome.message);
  } else if (held) {
    line = fmt::format("admission: {} {}", target.instance_id, admission_state_text(*held));
  }
  // Without any line the last one stays remembered.
  if (!line || line == docs.admission_line) {
    return std::nullopt;
  }
  docs.admission_line = line;
  return line;
}

}  // namespace

asio::awaitable<void> admission_once(InstanceDocsPort port) {
  const auto& config = port.config();
  auto target = port.with_areas([&](InstanceDocsAreas& a) -> std::optional<AdmissionTarget> {
    if (resting(a.game)) {
      return std::nullopt;  // the player plays: nothing fetched, kept or logged
    }
    auto now_target = admission_url(config, a.server_list, a.settings);
    if (now_target != a.instance_docs.admission_target) {
      a.instance_docs.admission_record.reset();
      a.instance_docs.admission_target = now_target;
    }
    return now_target;
  });
  if (!target) {
    co_return;
  }
  auto fetching = port.fetch_document(target->admission_url, kAdmissionBodyLimit);
  const auto got = co_await std::move(fetching);
  auto outcome = read_admission(got, *target);
  auto line = port.with_areas(
      [&](InstanceDocsAreas& a) { return keep_admission(config, a, *target, std::move(outcome)); });
  if (line) {
    port.log_line(*line);
    // The readiness round turns a closed server into its notice and publishes.
    port.wake_readiness();
  }
}

}  // namespace kovra::runtime
