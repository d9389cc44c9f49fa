#pragma once

// A community game server on loopback as the launcher's live queries meet it: it answers the
// server-info and server-rules queries (the rules carrying its Workshop mod list), or stays silent.

#include "tests/support/udp_game_server_fake.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kovra::test::scenario {

// The info answer of a server with this name, map and player count.
[[nodiscard]] FakeServerInfo server_info(std::string name, std::string map, std::uint8_t players,
                                         std::uint8_t max_players = 60);

struct GameServerMod {
  std::uint64_t id = 0;
  std::string name{};
};

struct GameServerSetup {
  FakeServerInfo info{};
  std::vector<GameServerMod> mods{};
  bool silent = false;
};

class GameServerPeer {
 public:
  explicit GameServerPeer(GameServerSetup setup = {});
  [[nodiscard]] std::uint16_t query_port() const { return fake_->port(); }
  [[nodiscard]] std::size_t requests() const { return fake_->requests().size(); }

 private:
  std::unique_ptr<UdpGameServerFake> fake_;
};

}  // namespace kovra::test::scenario
