#include "core/snapshot/errors.h"
#include "core/json/json.h"
#include "core/snapshot/errors_json.h"

namespace kovra::core {

json::Value config_error_to_value(const ConfigError& error) {
  return json::to_value(error);
}

json::Value document_error_to_value(const DocumentError& error) {
  return json::to_value(error);
}

}  // namespace kovra::core
