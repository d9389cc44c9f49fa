/*
 * Keeps the special members and comparisons of both error types in one source file, so that their
 * variant code is not generated wherever errors.h is included, and turns the errors into JSON
 * values with the descriptions in errors_json.h.
 */
#include "core/snapshot/errors.h"
#include "core/json/json.h"
#include "core/snapshot/errors_json.h"

namespace kovra::core {

// Value-initialises the variant's first case, so a default ConfigError is Unreadable with an empty
// file and detail.
ConfigError::ConfigError() = default;
ConfigError::ConfigError(const ConfigError&) = default;
ConfigError::ConfigError(ConfigError&&) noexcept = default;
ConfigError& ConfigError::operator=(const ConfigError&) = default;
ConfigError& ConfigError::operator=(ConfigError&&) noexcept = default;
ConfigError::~ConfigError() = default;
bool ConfigError::operator==(const ConfigError&) const = default;

// By the same rule, a default DocumentError is Missing. Reordering the cases would change both
// defaults.
DocumentError::DocumentError() = default;
DocumentError::DocumentError(const DocumentError&) = default;
DocumentError::DocumentError(DocumentError&&) noexcept = default;
DocumentError& DocumentError::operator=(const DocumentError&) = default;
DocumentError& DocumentError::operator=(DocumentError&&) noexcept = default;
DocumentError::~DocumentError() = default;
bool DocumentError::operator==(const DocumentError&) const = default;

json::Value config_error_to_value(const ConfigError& error) {
  return json::to_value(error);
}

json::Value document_error_to_value(const DocumentError& error) {
  return json::to_value(error);
}

}  // namespace kovra::core
