#include "tests/support/udp_game_server_fake.h"

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <bit>
#include <stdexcept>

namespace kovra::test {

namespace {

constexpr std::string_view kHeader = "\xFF\xFF\xFF\xFF";

void put_le(std::string& out, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string c_string(std::string_view text) {
  std::string out(text);
  out.push_back('\0');
  return out;
}

}  // namespace

std::string info_payload(const FakeServerInfo& info) {
  std::string out = "I";
  out.push_back('\x11');  // protocol
  out += c_string(info.name) + c_string(info.map) + c_string(info.folder) + c_string(info.game);
  put_le(out, 221100 & 0xFFFF, 2);
  out.push_back(static_cast<char>(info.players));
  out.push_back(static_cast<char>(info.max_players));
  out += std::string(
      "\x00"
      "d"
      "w"
      "\x00"
      "\x01",
      5);  // bots, dedicated, windows, public, VAC
  out += c_string(info.version);
  if (info.keywords) {
    out.push_back(static_cast<char>(0x80 | 0x10 | 0x20));
    put_le(out, 2302, 2);
    put_le(out, 90000000000000001ULL, 8);
    out += c_string(*info.keywords);
  }
  return out;
}

std::string mod_blob(const std::vector<FakeMod>& mods, bool incomplete, std::uint16_t dlc_bits) {
  std::string out;
  out.push_back('\x01');
  out.push_back(incomplete ? '\x01' : '\x00');
  put_le(out, dlc_bits, 2);
  for (int i = 0; i < std::popcount(dlc_bits); ++i)
    put_le(out, 0xDEADBEEF, 4);
  out.push_back(static_cast<char>(mods.size()));
  for (const FakeMod& mod : mods) {
    put_le(out, mod.hash, 4);
    out.push_back(static_cast<char>(mod.id_bytes.size()));
    out += mod.id_bytes;
    out.push_back(static_cast<char>(mod.name.size()));
    out += mod.name;
  }
  return out;
}

std::string blob_signatures(const std::vector<std::string>& keys,
                            const std::optional<std::string>& description) {
  std::string out;
  out.push_back(static_cast<char>(keys.size()));
  for (const std::string& key : keys) {
    out.push_back(static_cast<char>(key.size()));
    out += key;
  }
  if (description) {
    out.push_back(static_cast<char>(description->size()));
    out += *description;
  }
  return out;
}

std::string escape_mod_blob(std::string_view blob) {
  std::string out;
  for (const char c : blob) {
    if (c == '\x01') {
      out += "\x01\x01";
    } else if (c == '\x00') {
      out += "\x01\x02";
    } else if (c == '\xFF') {
      out += "\x01\x03";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string rules_payload(const std::vector<std::pair<std::string, std::string>>& rules) {
  std::string out = "E";
  put_le(out, rules.size(), 2);
  for (const auto& [name, value] : rules)
    out += c_string(name) + c_string(value);
  return out;
}

std::vector<std::pair<std::string, std::string>> blob_rules(std::string_view blob,
                                                            std::size_t chunk) {
  const std::string escaped = escape_mod_blob(blob);
  std::vector<std::pair<std::string, std::string>> rules;
  std::size_t index = 0;
  for (std::size_t offset = 0; offset < escaped.size(); offset += chunk, ++index) {
    // No zero byte may stand in a rule name; the second byte is the high byte of the sort key.
    const std::string name{static_cast<char>(index + 1), '\x01'};
    rules.emplace_back(name, escaped.substr(offset, chunk));
  }
  rules.emplace_back("dedicated", "1");
  rules.emplace_back("allowedBuild", "0");
  return rules;
}

std::vector<std::string> split_datagrams(std::string_view payload, std::string_view id,
                                         std::size_t part_size,
                                         const std::vector<std::size_t>& order) {
  const std::string whole = std::string(kHeader) + std::string(payload);
  std::vector<std::string> parts;
  for (std::size_t offset = 0; offset < whole.size(); offset += part_size) {
    parts.push_back(whole.substr(offset, part_size));
  }
  std::vector<std::size_t> sequence = order;
  if (sequence.empty()) {
    for (std::size_t i = 0; i < parts.size(); ++i)
      sequence.push_back(i);
  }
  std::vector<std::string> out;
  for (const std::size_t number : sequence) {
    std::string datagram = "\xFE\xFF\xFF\xFF";
    datagram += id.substr(0, 4);
    datagram.push_back(static_cast<char>(parts.size()));
    datagram.push_back(static_cast<char>(number));
    put_le(datagram, 1248, 2);
    datagram += parts.at(number);
    out.push_back(std::move(datagram));
  }
  return out;
}

UdpGameServerFake::Responder UdpGameServerFake::scripted(GameServerScript script) {
  return [script = std::move(script)](std::string_view request,
                                      std::size_t index) -> std::vector<std::string> {
    if (script.silent || index < script.ignore_first || request.size() < 5 ||
        !request.starts_with(kHeader)) {
      return {};
    }
    const char type = request[4];
    std::string_view body = request.substr(4);
    std::optional<std::string> payload;
    if (type == 'T') {
      payload = script.info;
      body.remove_prefix(std::min<std::size_t>(body.size(), 21));
    } else if (type == 'V' && script.rules) {
      payload = script.rules;
      body.remove_prefix(1);
    } else {
      return {};
    }
    if (script.challenge && body != *script.challenge)
      payload = "A" + *script.challenge;
    if (script.split_part_size == 0)
      return {std::string(kHeader) + *payload};
    return split_datagrams(*payload, "\x01\x02\x03\x04", script.split_part_size,
                           script.split_order);
  };
}

UdpGameServerFake::UdpGameServerFake(GameServerScript script, bool ipv6)
    : UdpGameServerFake(scripted(std::move(script)), ipv6) {}

// The socket is served on the fake's own thread; stopping the context ends it.
struct UdpGameServerFake::Socket {
  asio::io_context context;
  asio::ip::udp::socket socket{context};
  asio::ip::udp::endpoint from;
  std::string buffer = std::string(65535, '\0');
};

UdpGameServerFake::UdpGameServerFake(Responder responder, bool ipv6)
    : responder_(std::move(responder)), socket_(std::make_unique<Socket>()) {
  const asio::ip::udp::endpoint loopback(ipv6 ? asio::ip::address(asio::ip::address_v6::loopback())
                                              : asio::ip::address(asio::ip::address_v4::loopback()),
                                         0);
  asio::error_code error;
  socket_->socket.open(loopback.protocol(), error);
  if (!error)
    socket_->socket.bind(loopback, error);
  if (error)
    throw std::runtime_error("udp fake: cannot bind");
  port_ = socket_->socket.local_endpoint().port();
  receive_next();
  thread_ = std::thread([this] { socket_->context.run(); });
}

UdpGameServerFake::~UdpGameServerFake() {
  socket_->context.stop();
  if (thread_.joinable())
    thread_.join();
}

std::vector<std::string> UdpGameServerFake::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

bool UdpGameServerFake::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

void UdpGameServerFake::receive_next() {
  socket_->socket.async_receive_from(
      asio::buffer(socket_->buffer), socket_->from,
      [this](const asio::error_code& error, std::size_t got) {
        if (error == asio::error::operation_aborted)
          return;
        // A failed receive (a reset from an earlier answer's unreachable port) is passed over.
        if (!error) {
          const std::string request(socket_->buffer.data(), got);
          std::size_t index = 0;
          {
            const std::lock_guard lock(mutex_);
            index = requests_.size();
            requests_.push_back(request);
          }
          arrived_.notify_all();
          for (const std::string& datagram : responder_(request, index)) {
            asio::error_code ignored;
            socket_->socket.send_to(asio::buffer(datagram), socket_->from, 0, ignored);
          }
        }
        receive_next();
      });
}

}  // namespace kovra::test
