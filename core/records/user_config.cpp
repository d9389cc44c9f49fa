/*
 * Parses the player's server file and the built-in list from JSON text, under the field rules
 * declared in user_config_json.h.
 */
#include "core/records/user_config.h"
#include "core/json/json.h"
#include "core/records/user_config_json.h"

namespace kovra::core {

std::expected<UserConfig, json::Error> user_config_from_bytes(std::string_view bytes) {
  return json::from_text<UserConfig>(bytes);
}

std::expected<std::vector<Server>, json::Error> server_list_from_text(std::string_view text) {
  return json::from_text<std::vector<Server>>(text);
}

}  // namespace kovra::core
