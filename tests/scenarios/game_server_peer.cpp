/*
 * Turns a plain setup into the info and rules payloads of a UDP game server fake, once, when the
 * peer is constructed. Mods travel inside the rules answer, packed into one blob.
 */
#include "tests/scenarios/game_server_peer.h"

namespace kovra::test::scenario {

namespace {

GameServerScript script_of(const GameServerSetup& setup) {
  GameServerScript script;
  script.info = info_payload(setup.info);
  std::vector<FakeMod> mods;
  for (const auto& mod : setup.mods) {
    std::string id_bytes;
    // Lowest byte first, without leading zeros: 0x1234 gives the bytes 34 12, and an id of 0 gives
    // none.
    for (std::uint64_t id = mod.id; id != 0; id >>= 8)
      id_bytes.push_back(static_cast<char>(id & 0xFF));
    // The product is cut to its low 32 bits, so the hash depends on the id alone.
    mods.push_back({.hash = static_cast<std::uint32_t>(mod.id * 2654435761U),
                    .id_bytes = std::move(id_bytes),
                    .name = mod.name});
  }
  script.rules = rules_payload(blob_rules(mod_blob(mods)));
  script.silent = setup.silent;
  return script;
}

}  // namespace

FakeServerInfo server_info(std::string name, std::string map, std::uint8_t players,
                           std::uint8_t max_players) {
  FakeServerInfo info;
  info.name = std::move(name);
  info.map = std::move(map);
  info.players = players;
  info.max_players = max_players;
  return info;
}

GameServerPeer::GameServerPeer(GameServerSetup setup)
    : fake_(std::make_unique<UdpGameServerFake>(script_of(setup))) {}

}  // namespace kovra::test::scenario
