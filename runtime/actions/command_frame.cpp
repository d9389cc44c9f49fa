/*
 * Turns command results into page replies and side-effect outcomes into command results. An error
 * travels as the problem's JSON value, a refusal as a plain JSON string, and a success as null or
 * the body's own value.
 */
#include "runtime/actions/command_frame.h"

#include <optional>

namespace kovra::runtime {

CommandReply reply_of(const ActionResult& result) {
  if (!result) {
    return {false, core::problem_to_value(result.error())};
  }
  return {true, core::json::Value(nullptr)};
}

CommandReply reply_of(const ValueResult& result) {
  if (!result) {
    return {false, core::problem_to_value(result.error())};
  }
  return {true, *result};
}

CommandReply refused_reply(std::string text) {
  return {false, core::json::Value(std::move(text))};
}

std::optional<std::string> side_effect_failure(const ActionOutcome& outcome) {
  switch (outcome.status()) {
    case RetryStatus::Ok:
      return std::nullopt;
    case RetryStatus::Failed:
      return outcome.error();
    // The page sees no difference between a limit and a cancel: both leave the switch for the
    // shared text.
    case RetryStatus::TimedOut:
    case RetryStatus::Cancelled:
      break;
  }
  return std::string(kTimedOutText);
}

ActionResult side_effect_answer(const WorkerFacilities& port, core::Action action,
                                const ActionOutcome& outcome) {
  auto failure = side_effect_failure(outcome);
  if (!failure) {
    return {};
  }
  return std::unexpected(port.action_failed(action, std::move(*failure)));
}

}  // namespace kovra::runtime
