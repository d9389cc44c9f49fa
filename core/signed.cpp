/*
 * Builds an instance document's relative path after is_plain_id has accepted the instance name, of
 * at most 100 characters.
 */
#include "core/signed.h"

#include <fmt/format.h>

#include "core/server.h"

namespace kovra::core {

std::optional<std::string> instance_document_path(std::string_view instance, std::string_view file) {
  if (!is_plain_id(instance, 100)) return std::nullopt;
  return fmt::format("instances/{}/{}", instance, file);
}

}  // namespace kovra::core
