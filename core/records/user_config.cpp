#include "core/records/user_config.h"

#include <fmt/format.h>

namespace kovra::core {

std::expected<UserConfig, json::Error> user_config_from_bytes(std::string_view bytes) {
  return json::from_text<UserConfig>(bytes);
}

std::expected<std::vector<Server>, json::Error> server_list_from_text(std::string_view text) {
  return json::from_text<std::vector<Server>>(text);
}

std::string servers_file_failure_detail(const json::Error& error) {
  std::string_view word;
  switch (error.kind) {
    case json::ErrorKind::Data: word = "wrong field or value"; break;
    case json::ErrorKind::Io: word = "read error"; break;
    case json::ErrorKind::Eof: word = "unexpected end"; break;
    case json::ErrorKind::Syntax: word = "syntax error"; break;
  }
  return fmt::format("{} at line {} column {}", word, error.line, error.column);
}

}  // namespace kovra::core
