/*
 * Holds the compiled members of Problem, its log and JSON forms, and the helpers that log or build
 * a failed action.
 */
#include "core/snapshot/problem.h"

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/json/log_form.h"
#include "core/snapshot/problem_json.h"

namespace kovra::core {

// A default Problem holds the first case of the variant, Config, so it does not mean "no problem";
// callers use an empty optional for that.
Problem::Problem() = default;
Problem::Problem(const Problem&) = default;
Problem::Problem(Problem&&) noexcept = default;
Problem& Problem::operator=(const Problem&) = default;
Problem& Problem::operator=(Problem&&) noexcept = default;
Problem::~Problem() = default;
bool Problem::operator==(const Problem&) const = default;

void log_form_append(std::string& out, const Problem& problem) {
  append_declared_log_form(out, problem);
}

json::Value problem_to_value(const Problem& problem) {
  return json::to_value(problem);
}

json::Value action_to_value(Action action) {
  return json::to_value(action);
}

std::string action_failed_log_line(Action action, std::string_view detail) {
  return fmt::format("{} failed: {}", log_form(action), detail);
}

Problem action_failed_from_string(Action action, std::string detail) {
  // The text is moved into the Problem, so a caller that moves its string in avoids a copy.
  return Problem::ActionFailed{action, std::move(detail)};
}

Problem action_failed_from_str(Action action, std::string_view detail) {
  // The text is copied, so the view need not outlive the call.
  return Problem::ActionFailed{action, std::string(detail)};
}

}  // namespace kovra::core
