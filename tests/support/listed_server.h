#pragma once

// A server entry for tests that need a server list but not its details.

#include "core/records/user_config.h"

#include <optional>
#include <string>
#include <utility>

namespace kovra::test {

// A listed server at a documentation address.
inline core::Server listed_server(std::string id,
                                  std::optional<std::string> showcase_key = std::nullopt) {
  core::Server s;
  s.id = std::move(id);
  s.name = s.id;
  s.host = "192.0.2.1";
  s.port = 2302;
  s.showcase_key = std::move(showcase_key);
  return s;
}

}  // namespace kovra::test
