#include "platform/os/network_answers.h"

#include <cstring>
#include <limits>

namespace kovra::platform {

namespace {

template <typename T>
T answer_field(std::span<const std::byte> bytes, std::size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// An IPv4 address as the system stores it: the octets in network order.
core::Ipv4Address answer_address(std::span<const std::byte> bytes, std::size_t offset) {
  core::Ipv4Address address;
  std::memcpy(address.octets.data(), bytes.data() + offset, address.octets.size());
  return address;
}

}  // namespace

std::optional<RouteEntry> route_from_row(std::span<const std::byte> row) {
  using L = RouteRowLayout;
  if (row.size() < L::kSize)
    return std::nullopt;
  RouteEntry entry;
  entry.if_index = answer_field<std::uint32_t>(row, L::kInterfaceIndex);
  entry.prefix_len = answer_field<std::uint8_t>(row, L::kPrefixLength);
  entry.route_metric = answer_field<std::uint32_t>(row, L::kMetric);
  entry.ipv4 = answer_field<std::uint16_t>(row, L::kDestinationFamily) == kWindowsAfInet &&
               answer_field<std::uint16_t>(row, L::kNextHopFamily) == kWindowsAfInet;
  if (entry.ipv4) {
    entry.destination = answer_address(row, L::kDestinationAddress);
    entry.next_hop = answer_address(row, L::kNextHopAddress);
  }
  return entry;
}

std::optional<EchoReply> echo_reply_from(std::uint32_t replies, std::span<const std::byte> buffer) {
  using L = EchoReplyLayout;
  if (replies == 0 || buffer.size() < L::kSize)
    return std::nullopt;
  return EchoReply{answer_field<std::uint32_t>(buffer, L::kStatus),
                   answer_address(buffer, L::kAddress)};
}

std::optional<std::uint32_t> signal_quality_from(std::span<const std::byte> data) {
  using L = WlanConnectionLayout;
  if (data.size() < L::kSize)
    return std::nullopt;
  return answer_field<std::uint32_t>(data, L::kSignalQuality);
}

std::optional<std::vector<std::uint64_t>> read_growing_buffer(
    const std::function<std::uint32_t(void* data, std::uint32_t& size)>& call) {
  constexpr std::uint32_t kUnit = sizeof(std::uint64_t);
  std::vector<std::uint64_t> buffer(kAdapterBufferStart / kUnit);
  for (int calls = 0; calls < kAdapterBufferCalls; ++calls) {
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size()) * kUnit;
    const std::uint32_t answer = call(buffer.data(), size);
    if (answer == 0)
      return buffer;
    if (answer != kErrorBufferOverflow)
      return std::nullopt;
    // The next call gets what this one asked for, rounded up to whole units.
    buffer.assign(size / kUnit + (size % kUnit != 0 ? 1 : 0), 0);
  }
  return std::nullopt;
}

}  // namespace kovra::platform
