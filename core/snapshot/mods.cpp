/*
 * Builds the log lines for the end of a mods request and for a check of one mod's files.
 */
#include "core/snapshot/mods.h"

#include <fmt/format.h>

#include "core/json/log_form.h"
#include "core/snapshot/mods_json.h"

namespace kovra::core {

std::string mods_request_end_log_line(const std::optional<ModsJobProblem>& problem) {
  // No problem means the request succeeded; past this return the optional can be read.
  if (!problem)
    return "Steam has the mods asked for";
  return "asking Steam for mods ended: " + log_form(*problem);
}

std::string mod_files_log_line(std::string_view id, const std::vector<ModFault>& faults,
                               std::uint64_t on_disk, std::optional<std::uint64_t> recorded) {
  // The recorded size may be absent, so it goes through log_form, unlike the plain on_disk number.
  return fmt::format("mod {} files: {} ({} bytes on disk, Steam recorded {})", id, log_form(faults),
                     on_disk, log_form(recorded));
}

}  // namespace kovra::core
