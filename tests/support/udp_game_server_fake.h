#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kovra::test {

// ---- Builders of game-server replies (payloads without the FF FF FF FF header). ----

struct FakeServerInfo {
  std::string name = "KOVRA Chernarus";
  std::string map = "chernarusplus";
  std::string folder = "dayz";
  std::string game = "DayZ";
  std::uint8_t players = 42;
  std::uint8_t max_players = 60;
  std::string version = "1.26.159040";
  std::optional<std::string> keywords;  // sent in the extra data (flag 0x20) when present
};

[[nodiscard]] std::string info_payload(const FakeServerInfo& info);

struct FakeMod {
  std::uint32_t hash = 0;
  std::string id_bytes;  // little-endian id bytes, up to 15
  std::string name;
};

// A Workshop id as four little-endian id bytes.
[[nodiscard]] std::string le_id(std::uint32_t id);

// A DayZ mod-list blob (before escaping).
[[nodiscard]] std::string mod_blob(const std::vector<FakeMod>& mods, bool incomplete = false,
                                   std::uint16_t dlc_bits = 0);

// What a server writes after the mod entries: the names of its signature keys and, when given, a
// description.
[[nodiscard]] std::string blob_signatures(const std::vector<std::string>& keys,
                                          const std::optional<std::string>& description = {});

// Escapes 01, 00 and FF as the server does, so that the blob survives as rule values.
[[nodiscard]] std::string escape_mod_blob(std::string_view blob);

// An A2S_RULES payload from (name, value) pairs.
[[nodiscard]] std::string rules_payload(
    const std::vector<std::pair<std::string, std::string>>& rules);

// The rules a DayZ server sends for a blob: the escaped blob cut into values of `chunk` bytes under
// the two-byte names 01 01, 02 01, 03 01, … followed by a few ordinary rules.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> blob_rules(std::string_view blob,
                                                                          std::size_t chunk = 100);

// Splits "FF FF FF FF + payload" into split-reply datagrams of at most `part_size` bytes each, sent
// in `order` (part numbers, repeats allowed; empty = natural order).
[[nodiscard]] std::vector<std::string> split_datagrams(std::string_view payload,
                                                       std::string_view id, std::size_t part_size,
                                                       const std::vector<std::size_t>& order = {});

// ---- The fake server. ----

// How a scripted game server behaves.
struct GameServerScript {
  std::string info = info_payload(FakeServerInfo{});
  std::optional<std::string> rules;      // no answer to A2S_RULES when absent
  std::optional<std::string> challenge;  // 4 bytes: demand it on every request
  std::size_t split_part_size = 0;       // 0: single datagrams
  std::vector<std::size_t> split_order;  // see split_datagrams
  bool silent = false;                   // never answer
  std::size_t ignore_first = 0;          // drop this many requests before answering

  // Chained set-up: GameServerScript{}.with_challenge("\x01\x02\x03\x04").
  GameServerScript& with_info(std::string value) {
    info = std::move(value);
    return *this;
  }
  GameServerScript& with_rules(std::string value) {
    rules = std::move(value);
    return *this;
  }
  GameServerScript& with_challenge(std::string value) {
    challenge = std::move(value);
    return *this;
  }
  GameServerScript& with_split(std::size_t part_size, std::vector<std::size_t> order = {}) {
    split_part_size = part_size;
    split_order = std::move(order);
    return *this;
  }
  GameServerScript& with_silence() {
    silent = true;
    return *this;
  }
  GameServerScript& with_ignore_first(std::size_t count) {
    ignore_first = count;
    return *this;
  }
};

// A UDP game server on 127.0.0.1 (or ::1) that answers A2S requests from a responder. Every request
// is recorded.
class UdpGameServerFake {
 public:
  // Gets each request (with its header) and its number from 0; returns the datagrams to send back.
  using Responder =
      std::function<std::vector<std::string>(std::string_view request, std::size_t index)>;

  explicit UdpGameServerFake(Responder responder, bool ipv6 = false);
  explicit UdpGameServerFake(GameServerScript script, bool ipv6 = false);
  UdpGameServerFake(const UdpGameServerFake&) = delete;
  UdpGameServerFake& operator=(const UdpGameServerFake&) = delete;
  ~UdpGameServerFake();

  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] std::vector<std::string> requests() const;
  // Waits until at least n requests have arrived; false at the time-out. A request the client
  // sent is not recorded until the fake's thread has read it.
  [[nodiscard]] bool wait_for_requests(
      std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  [[nodiscard]] static Responder scripted(GameServerScript script);

 private:
  void serve();

  Responder responder_;
  std::intptr_t fd_ = -1;  // the socket, as the system's handle value
  bool ipv6_ = false;
  std::atomic<bool> stopping_{false};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace kovra::test
