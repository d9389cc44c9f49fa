/*
 * Converts between an IPv4 address and dotted decimal; parse_ipv4 accepts exactly the text that
 * to_string and log_form_append write.
 */
#include "core/encoding/ipv4.h"

namespace kovra::core {

std::string Ipv4Address::to_string() const {
  std::string out;
  log_form_append(out, *this);
  return out;
}

std::optional<Ipv4Address> parse_ipv4(std::string_view text) {
  Ipv4Address address;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.')
        return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    unsigned value = 0;
    // At most three digits are taken, so value cannot pass 999. A fourth digit stays at pos and
    // fails the next dot check or the final end check.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    const std::size_t length = pos - start;
    // A lone "0" passes, while "00" and "01" are refused.
    if (length == 0 || value > 255 || (length > 1 && text[start] == '0'))
      return std::nullopt;
    address.octets[i] = static_cast<std::uint8_t>(value);
  }
  if (pos != text.size())
    return std::nullopt;
  return address;
}

void log_form_append(std::string& out, const Ipv4Address& address) {
  for (std::size_t i = 0; i < address.octets.size(); ++i) {
    if (i > 0)
      out.push_back('.');
    out += std::to_string(static_cast<unsigned>(address.octets[i]));
  }
}

}  // namespace kovra::core
