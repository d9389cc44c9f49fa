/*
 * Builds query reply payloads as raw bytes and serves them from a UDP socket on the loopback
 * address. The builders compose: a mod blob is escaped, cut into rules and packed into a rules
 * payload, which a script holds ready to send. A script becomes a responder, a function from one
 * request and its number to the datagrams that answer it. One thread receives, records and answers
 * requests in turn, sharing the record with the test's threads under a mutex. Destruction stops
 * that thread before it closes the socket.
 */
#include "tests/support/udp_game_server_fake.h"

#include "tests/support/sockets.h"

#include <bit>
#include <stdexcept>

namespace kovra::test {

namespace {

// Starts each request the script accepts and each unsplit reply. It holds no zero byte, so the
// view built from the literal spans all four bytes.
constexpr std::string_view kHeader = "\xFF\xFF\xFF\xFF";

// Writes the low `bytes` bytes, lowest first, and drops the rest: 0x1234 in two bytes becomes 34
// 12.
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

std::string le_id(std::uint32_t id) {
  std::string out;
  put_le(out, id, 4);
  return out;
}

std::string info_payload(const FakeServerInfo& info) {
  std::string out = "I";
  out.push_back('\x11');  // protocol
  out += c_string(info.name) + c_string(info.map) + c_string(info.folder) + c_string(info.game);
  // The mask leaves 24492 (0x5FAC), written as AC 5F, since this field has only two bytes.
  put_le(out, 221100 & 0xFFFF, 2);
  out.push_back(static_cast<char>(info.players));
  out.push_back(static_cast<char>(info.max_players));
  // The explicit length keeps the zero bytes, at the first of which a plain literal would end. The
  // literal is in pieces because "\x00d" would read as one hex escape, d being a hex digit.
  out += std::string(
      "\x00"
      "d"
      "w"
      "\x00"
      "\x01",
      5);  // bots, dedicated, windows, public, VAC
  out += c_string(info.version);
  if (info.keywords) {
    // The flag byte, 0xB0, announces the three fields below. A reader finds them by position, so
    // flags and fields must change together.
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
  // One four-byte value follows for each set bit: dlc_bits of 0x0005 adds eight bytes, and 0 adds
  // none.
  for (int i = 0; i < std::popcount(dlc_bits); ++i)
    put_le(out, 0xDEADBEEF, 4);
  out.push_back(static_cast<char>(mods.size()));
  for (const FakeMod& mod : mods) {
    put_le(out, mod.hash, 4);
    // Id and name each follow a length byte, not a terminator, so they may contain zero bytes. One
    // byte can state a length of 255 at most.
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
  // 01 introduces an escape, so it must be escaped itself for the result to be reversible. For
  // example, 00 41 FF 01 becomes 01 02 41 01 03 01 01.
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
  // Names and values end at their first zero byte, so binary data has to be escaped before it
  // comes here.
  for (const auto& [name, value] : rules)
    out += c_string(name) + c_string(value);
  return out;
}

std::vector<std::pair<std::string, std::string>> blob_rules(std::string_view blob,
                                                            std::size_t chunk) {
  const std::string escaped = escape_mod_blob(blob);
  std::vector<std::pair<std::string, std::string>> rules;
  std::size_t index = 0;
  // Cutting comes after escaping, so an escape pair may straddle two values and a reader must join
  // the values before unescaping. With 250 escaped bytes and a chunk of 100, the values hold 100,
  // 100 and 50. `chunk` must not be zero, or the offset would never advance.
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
  // The header is split along with the payload, so it arrives at the front of part 0. A payload of
  // 10 bytes with a part size of 6 gives parts of 6, 6 and 2 bytes.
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
    // The count is that of all parts, even when `order` leaves some out; this is how a test
    // simulates a lost part. These fields put 12 bytes before each part, on top of `part_size`.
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
    // Five bytes are the header and the type byte read below. `index` counts every recorded
    // request, so ones that lead to a challenge use up `ignore_first` too.
    if (script.silent || index < script.ignore_first || request.size() < 5 ||
        !request.starts_with(kHeader)) {
      return {};
    }
    const char type = request[4];
    std::string_view body = request.substr(4);
    std::optional<std::string> payload;
    if (type == 'T') {
      payload = script.info;
      // Skips the type byte and the 20 bytes of query text with its terminator, leaving the
      // challenge, if any. The minimum keeps a short request from removing more than there is.
      body.remove_prefix(std::min<std::size_t>(body.size(), 21));
    } else if (type == 'V' && script.rules) {
      payload = script.rules;
      body.remove_prefix(1);
    } else {
      return {};
    }
    // A missing or different challenge gets the expected one back instead of the data; the client
    // must repeat its request with it. This reply is split as well when splitting is on.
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

namespace {

// Fills `address` and returns the length that belongs to its family, which the socket calls need
// beside the pointer.
SocketLength loopback_address(bool ipv6, std::uint16_t port, sockaddr_storage& address) {
  address = {};
  if (ipv6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_addr = in6addr_loopback;
    v6->sin6_port = htons(port);
    return sizeof(sockaddr_in6);
  }
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  v4->sin_family = AF_INET;
  v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  v4->sin_port = htons(port);
  return sizeof(sockaddr_in);
}

SocketHandle handle(std::intptr_t fd) {
  return static_cast<SocketHandle>(fd);
}

}  // namespace

UdpGameServerFake::UdpGameServerFake(Responder responder, bool ipv6)
    : responder_(std::move(responder)), ipv6_(ipv6) {
  const SocketHandle socket = open_socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM);
  if (socket == kNoSocket)
    throw std::runtime_error("udp fake: no socket");
  fd_ = static_cast<std::intptr_t>(socket);
  sockaddr_storage address{};
  // Port 0 lets the system pick a free port, which getsockname then reads back, so fakes can run
  // side by side.
  SocketLength length = loopback_address(ipv6, 0, address);
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The destructor does not run for a constructor that throws, so the socket is closed here.
    close_socket(socket);
    throw std::runtime_error("udp fake: cannot bind");
  }
  port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  // Started last, because the thread uses the socket and the responder at once.
  thread_ = std::thread([this] { serve(); });
}

UdpGameServerFake::~UdpGameServerFake() {
  // The serving thread waits on its socket only: a datagram of our own wakes it to see the stop.
  stopping_ = true;
  sockaddr_storage address{};
  const SocketLength length = loopback_address(ipv6_, port_, address);
  const SocketHandle waker = open_socket(ipv6_ ? AF_INET6 : AF_INET, SOCK_DGRAM);
  if (waker != kNoSocket) {
    (void)::sendto(waker, "", 0, 0, reinterpret_cast<const sockaddr*>(&address), length);
    close_socket(waker);
  }
  // The socket is closed only after the join, as the thread uses it until it returns.
  if (thread_.joinable())
    thread_.join();
  close_socket(handle(fd_));
}

std::vector<std::string> UdpGameServerFake::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

bool UdpGameServerFake::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked before waiting, so requests that came earlier count too.
  return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

void UdpGameServerFake::serve() {
  std::string buffer(65535, '\0');
  while (true) {
    pollfd entry{};
    entry.fd = handle(fd_);
    entry.events = POLLIN;
    if (poll_sockets(&entry, 1, -1) < 0)
      continue;
    sockaddr_storage from{};
    SocketLength from_length = sizeof from;
    const auto got = ::recvfrom(handle(fd_), buffer.data(), static_cast<SocketSize>(buffer.size()),
                                0, reinterpret_cast<sockaddr*>(&from), &from_length);
    // Tested after the receive and before recording, so the waking datagram never shows up in
    // requests().
    if (stopping_)
      return;
    if (got < 0)
      continue;
    const std::string request(buffer.data(), static_cast<std::size_t>(got));
    std::size_t index = 0;
    {
      // The lock ends before the responder runs, so a slow responder does not block requests().
      // The size before the push is the request's number, starting at 0.
      const std::lock_guard lock(mutex_);
      index = requests_.size();
      requests_.push_back(request);
    }
    // Waiters wake before the answer goes out, so a recorded request may not have been answered
    // yet.
    arrived_.notify_all();
    // The responder runs on this thread, so state it shares with the test needs its own
    // synchronisation. An empty result sends nothing, which the client sees as silence.
    for (const std::string& datagram : responder_(request, index)) {
      ::sendto(handle(fd_), datagram.data(), static_cast<SocketSize>(datagram.size()), 0,
               reinterpret_cast<sockaddr*>(&from), from_length);
    }
  }
}

}  // namespace kovra::test
