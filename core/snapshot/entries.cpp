/*
 * Builds the text of a server address; the returning form calls the overwriting one, so both give
 * the same result.
 */
#include "core/snapshot/entries.h"

#include <charconv>
#include <iterator>

namespace kovra::core {

std::string server_address(std::string_view host, std::uint16_t port) {
  std::string out;
  assign_server_address(out, host, port);
  return out;
}

void assign_server_address(std::string& out, std::string_view host, std::uint16_t port) {
  const bool bracketed = host.find(':') != std::string_view::npos;
  // The host must not be a view into out, because out is emptied before the host is copied in.
  out.clear();
  if (bracketed)
    out += '[';
  out += host;
  if (bracketed)
    out += ']';
  out += ':';
  // A 16-bit port has at most five digits (65535), so to_chars has room enough and its error code
  // needs no check.
  char digits[8];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), port).ptr;
  out.append(std::begin(digits), end);
}

}  // namespace kovra::core
