#include "core/snapshot/entries.h"

#include <fmt/format.h>

namespace kovra::core {

std::string server_address(std::string_view host, std::uint16_t port) {
  if (host.find(':') != std::string_view::npos)
    return fmt::format("[{}]:{}", host, port);
  return fmt::format("{}:{}", host, port);
}

}  // namespace kovra::core
