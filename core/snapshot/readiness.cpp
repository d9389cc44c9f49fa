/*
 * Compiles the special members and comparison of PassportState in one place and formats the
 * readiness log line from the declared spellings.
 */
#include "core/snapshot/readiness.h"

#include <fmt/format.h>

#include "core/json/log_form.h"
#include "core/snapshot/readiness_json.h"

namespace kovra::core {

// Default construction picks the variant's first alternative, so a new PassportState holds None.
// Putting another case first in the variant would change that starting verdict.
PassportState::PassportState() = default;
PassportState::PassportState(const PassportState&) = default;
PassportState::PassportState(PassportState&&) noexcept = default;
PassportState& PassportState::operator=(const PassportState&) = default;
PassportState& PassportState::operator=(PassportState&&) noexcept = default;
PassportState::~PassportState() = default;
bool PassportState::operator==(const PassportState&) const = default;

std::string readiness_log_line(std::string_view server_id, ReadinessState state,
                               const Problem& notice) {
  return fmt::format("readiness {}: {}, notice {}", server_id, log_form(state), log_form(notice));
}

}  // namespace kovra::core
