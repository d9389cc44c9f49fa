/*
 * Reads IPv6 text into sixteen bytes in network order and writes them back in a short lower-case
 * form. Reading splits the text at "::" and parses each side into 16-bit groups; the left side
 * fills the address from the front, the right side from the back. Dotted IPv4 parts are handed to
 * the IPv4 functions in both directions.
 */
#include "core/encoding/ip_address.h"

#include <vector>

#include "core/encoding/decimal.h"

namespace kovra::core {

namespace {

// Groups of one side of "::": hex groups separated by ":", the last one possibly an IPv4
// address (only when `last_may_be_ipv4`). Empty text gives no groups.
std::optional<std::vector<std::uint16_t>> read_groups(std::string_view text,
                                                      bool last_may_be_ipv4) {
  std::vector<std::uint16_t> groups;
  if (text.empty())
    return groups;
  std::size_t pos = 0;
  while (true) {
    const auto colon = text.find(':', pos);
    const std::string_view group =
        text.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
    if (colon == std::string_view::npos && last_may_be_ipv4 &&
        group.find('.') != std::string_view::npos) {
      const auto v4 = parse_ipv4(group);
      if (!v4)
        return std::nullopt;
      groups.push_back(static_cast<std::uint16_t>(v4->octets[0] << 8 | v4->octets[1]));
      groups.push_back(static_cast<std::uint16_t>(v4->octets[2] << 8 | v4->octets[3]));
      return groups;
    }
    // Refusing empty groups also refuses a single colon at either end, as in "1:" or ":1".
    if (group.empty() || group.size() > 4)
      return std::nullopt;
    unsigned value = 0;
    for (const char c : group) {
      const int h = hex_digit_value(c);
      if (h < 0)
        return std::nullopt;
      value = value * 16 + static_cast<unsigned>(h);
    }
    groups.push_back(static_cast<std::uint16_t>(value));
    // Stops early on overlong text; the callers check the exact count.
    if (groups.size() > 8)
      return std::nullopt;
    if (colon == std::string_view::npos)
      return groups;
    pos = colon + 1;
  }
}

}  // namespace

std::optional<Ipv6Address> parse_ipv6(std::string_view text) {
  std::vector<std::uint16_t> head;
  std::vector<std::uint16_t> tail;
  const auto gap = text.find("::");
  if (gap == std::string_view::npos) {
    auto all = read_groups(text, true);
    if (!all || all->size() != 8)
      return std::nullopt;
    head = std::move(*all);
  } else {
    const std::string_view after = text.substr(gap + 2);
    if (after.find("::") != std::string_view::npos)
      return std::nullopt;
    // An IPv4 part may only end the whole address, so it is not allowed before the gap.
    auto before_groups = read_groups(text.substr(0, gap), false);
    auto after_groups = read_groups(after, true);
    // At most seven groups, since "::" must stand for at least one zero group.
    if (!before_groups || !after_groups || before_groups->size() + after_groups->size() > 7)
      return std::nullopt;
    head = std::move(*before_groups);
    tail = std::move(*after_groups);
  }
  Ipv6Address address;
  const auto put = [&](std::size_t index, std::uint16_t value) {
    address.bytes[index * 2] = static_cast<std::uint8_t>(value >> 8);
    address.bytes[index * 2 + 1] = static_cast<std::uint8_t>(value & 0xFF);
  };
  for (std::size_t i = 0; i < head.size(); ++i)
    put(i, head[i]);
  for (std::size_t i = 0; i < tail.size(); ++i)
    put(8 - tail.size() + i, tail[i]);
  return address;
}

std::string Ipv6Address::to_string() const {
  std::array<std::uint16_t, 8> groups{};
  for (std::size_t i = 0; i < 8; ++i)
    groups[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  // A start of 8 means that no run is shortened. Only a strictly longer run replaces the best one,
  // so the first of equal runs wins.
  std::size_t best_start = 8;
  std::size_t best_length = 0;
  for (std::size_t i = 0; i < 8;) {
    std::size_t length = 0;
    while (i + length < 8 && groups[i + length] == 0)
      ++length;
    if (length > best_length) {
      best_start = i;
      best_length = length;
    }
    i += length == 0 ? 1 : length;
  }
  // A single zero group is written as "0", not as "::".
  if (best_length < 2)
    best_start = 8;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    // The run itself adds one colon and the group after it adds the second; a run that reaches the
    // end gets its second colon after the loop.
    if (i >= best_start && i < best_start + best_length) {
      if (i == best_start)
        out += ':';
      continue;
    }
    if (i != 0)
      out += ':';
    if (i == 6 && best_start == 0 &&
        (best_length == 6 || (best_length == 5 && groups[5] == 0xFFFF))) {
      out += Ipv4Address{{bytes[12], bytes[13], bytes[14], bytes[15]}}.to_string();
      return out;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (groups[i] >> shift) & 0xFU;
      // Drops leading zeros, but the last digit is always written, so a zero group still shows
      // "0".
      if (digit != 0 || started || shift == 0) {
        out += kHex[digit];
        started = true;
      }
    }
  }
  if (best_start != 8 && best_start + best_length == 8)
    out += ':';
  return out;
}

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  if (const auto v4 = parse_ipv4(text))
    return IpAddress{*v4};
  if (const auto v6 = parse_ipv6(text))
    return IpAddress{*v6};
  return std::nullopt;
}

}  // namespace kovra::core
