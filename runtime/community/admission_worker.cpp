#include "runtime/community/admission_worker.h"

#include "core/catalog/instance_documents.h"
#include "core/json/log_form.h"
#include "core/snapshot/problem_json.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/instance_documents.h"
#include "runtime/coordinator/programs_and_documents.h"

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
std::optional<std::string> keep_admission(const Coordinator& c, CoordinatorState& s,
                                          const AdmissionTarget& target, AdmissionOutcome outcome) {
  // The selection may have moved on while the document was fetched: the publish that saw it woke
  // the loop, and the next round starts from nothing.
  if (s.instance_docs.admission_target != target || admission_url(c, s) != target) {
    return std::nullopt;
  }
  auto& held = s.instance_docs.admission_record;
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
  if (!line || line == s.instance_docs.admission_line) {
    return std::nullopt;
  }
  s.instance_docs.admission_line = line;
  return line;
}

}  // namespace

asio::awaitable<void> admission_once(std::shared_ptr<Coordinator> coordinator) {
  auto target = coordinator->with_state([&](CoordinatorState& s) -> std::optional<AdmissionTarget> {
    if (resting(s)) {
      return std::nullopt;  // the player plays: nothing fetched, kept or logged
    }
    auto now_target = admission_url(*coordinator, s);
    if (now_target != s.instance_docs.admission_target) {
      s.instance_docs.admission_record.reset();
      s.instance_docs.admission_target = now_target;
    }
    return now_target;
  });
  if (!target) {
    co_return;
  }
  auto fetching = fetch_document(*coordinator, target->admission_url, kAdmissionBodyLimit);
  const auto got = co_await std::move(fetching);
  auto outcome = read_admission(got, *target);
  auto line = coordinator->with_state([&](CoordinatorState& s) {
    return keep_admission(*coordinator, s, *target, std::move(outcome));
  });
  if (line) {
    coordinator->log_line(*line);
    // The readiness round turns a closed server into its notice and publishes.
    coordinator->wake.signal();
  }
}

}  // namespace kovra::runtime
