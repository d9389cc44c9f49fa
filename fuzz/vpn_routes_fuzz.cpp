// Feeds arbitrary bytes to the reader of the VPN-bypass route record. A record that reads holds
// only typed addresses, so every route command built from it is free of anything a command line
// could take for more than one argument, and it is written back as a text that reads as the same
// record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/network/vpn_bypass.h"
#include "core/network/vpn_route_record.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace core = kovra::core;
using kovra::fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto record = core::route_record_from_bytes(text);
  if (!record) {
    return 0;
  }
  for (const core::RecordedRoute& route : *record) {
    for (const auto& args :
         core::bypass_route_commands(core::RouteChange::Delete{route.to, route.hop})) {
      for (const std::string& arg : args) {
        check(arg.find_first_of("&%\"'^|<> \t\r\n") == std::string::npos);
      }
    }
  }
  const auto again = core::route_record_from_bytes(core::serialize_route_record(*record));
  check(again.has_value() && *again == *record);
  return 0;
}
