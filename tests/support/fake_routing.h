#pragma once

// A routing table behind the scripted system: adapters with their VPN marks and metrics, host and
// default routes, the interface the system picks per address, and elevated "netsh" runs that
// change the table as Windows would. Every elevated run's argument line is recorded.
//
//   FakeRouting net(f.os);
//   net.ethernet(12, 25).vpn(30, 5);
//   net.default_route(12, "192.168.1.1", 10).default_route(30, "0.0.0.0", 1);
//   net.picks("198.51.100.20", 30);

#include "tests/support/fake_os_services.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test {

// An elevated process that outlived its wait; counts the waits for its end.
class LingeringProcess final : public platform::ElevatedProcess {
 public:
  void wait() override { ++waits; }
  int waits = 0;
};

class FakeRouting {
 public:
  // What one elevated run does: its outcome, and whether its change reached the table.
  struct Run {
    platform::ElevatedRun run;
    bool applied = false;
  };

  explicit FakeRouting(FakeOs& os);

  // No adapters, routes or picks.
  FakeRouting& clear();
  FakeRouting& ethernet(std::uint32_t if_index, std::uint32_t metric);
  FakeRouting& vpn(std::uint32_t if_index, std::uint32_t metric);
  FakeRouting& default_route(std::uint32_t if_index, std::string_view gateway,
                             std::uint32_t metric);
  FakeRouting& host_route(std::string_view to, std::uint32_t if_index, std::string_view gateway);
  // The interface the system uses for the address.
  FakeRouting& picks(std::string_view address, std::uint32_t if_index);

  // Whether a host route added outside the VPN draws the address's traffic to its interface.
  bool added_routes_take_traffic = true;
  // Each elevated run by its number from 0 and its argument line; none: applied, exit code 0.
  std::function<std::optional<Run>(std::size_t n, std::string_view arguments)> script;

  // The host routes to the address in table order, as "if_index via gateway".
  [[nodiscard]] std::vector<std::string> host_routes(std::string_view to) const;
  // The argument line of every elevated run so far.
  [[nodiscard]] std::vector<std::string> runs() const;

  // Outcomes for scripts.
  static Run declined() {
    return {platform::ElevatedRun{platform::ElevatedRun::Declined{}}, false};
  }
  static Run exit_code(std::uint32_t code) {
    return {platform::ElevatedRun{platform::ElevatedRun::Exited{code}}, false};
  }
  static Run timed_out(std::shared_ptr<LingeringProcess> process, bool applied) {
    return {platform::ElevatedRun{platform::ElevatedRun::TimedOut{std::move(process)}}, applied};
  }

 private:
  void apply(std::string_view arguments);

  FakeOs& os_;
  std::vector<std::string> runs_;
};

}  // namespace kovra::test
