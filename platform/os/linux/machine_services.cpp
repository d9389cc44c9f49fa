#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/errqueue.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "core/encoding/utf8.h"
#include "platform/os/missing_services.h"
#include "platform/os/os_services.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::optional<std::uint64_t> read_number(const fs::path& path) {
  auto text = read_text(path);
  if (!text)
    return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text->c_str(), &end, 10);
  if (end == text->c_str())
    return std::nullopt;
  return value;
}

core::Ipv4Address from_in_addr(in_addr address) {
  core::Ipv4Address out;
  std::memcpy(out.octets.data(), &address.s_addr, 4);
  return out;
}

in_addr to_in_addr(const core::Ipv4Address& address) {
  in_addr out{};
  std::memcpy(&out.s_addr, address.octets.data(), 4);
  return out;
}

// The kernel's link type read as the interface type numbers the rules know.
std::uint32_t interface_type(const std::string& name) {
  const fs::path base = fs::path("/sys/class/net") / name;
  std::error_code ec;
  if (fs::exists(base / "wireless", ec))
    return kIfTypeWifi;
  switch (read_number(base / "type").value_or(0)) {
    case 1:
      return kIfTypeEthernet;
    case 512:
      return kIfTypePpp;
    case 772:
      return kIfTypeLoopback;
    case 65534:  // tun devices carry no link layer, as tunnels of VPN programs do
      return kIfTypeProprietaryVirtual;
    default:
      return 1;  // other
  }
}

class LinuxIpHelper final : public IpHelper {
 public:
  std::optional<std::vector<AdapterInfo>> adapters() const override {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
      return std::nullopt;
    std::vector<AdapterInfo> out;
    std::set<std::string> seen;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_name == nullptr || !seen.insert(entry->ifa_name).second)
        continue;
      AdapterInfo adapter;
      adapter.friendly_name = entry->ifa_name;
      adapter.description = entry->ifa_name;
      adapter.if_index = ::if_nametoindex(entry->ifa_name);
      adapter.if_type = (entry->ifa_flags & IFF_LOOPBACK) != 0U ? kIfTypeLoopback
                                                                : interface_type(entry->ifa_name);
      adapter.up = (entry->ifa_flags & IFF_UP) != 0U && (entry->ifa_flags & IFF_RUNNING) != 0U;
      out.push_back(std::move(adapter));
    }
    ::freeifaddrs(list);
    return out;
  }

  // The kernel's IPv4 table as /proc shows it (read only); Linux has no interface metric of its
  // own, so the route's metric stands alone.
  std::optional<std::vector<RouteEntry>> routes() const override {
    auto text = read_text("/proc/net/route");
    if (!text)
      return std::nullopt;
    std::istringstream in(*text);
    std::string line;
    std::getline(in, line);  // the column names
    std::vector<RouteEntry> out;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string name;
      unsigned int destination = 0;
      unsigned int gateway = 0;
      unsigned int flags = 0;
      unsigned int refs = 0;
      unsigned int use = 0;
      unsigned int metric = 0;
      unsigned int mask = 0;
      fields >> name >> std::hex >> destination >> gateway >> flags >> std::dec >> refs >> use >>
          metric >> std::hex >> mask;
      if (!fields)
        continue;
      RouteEntry row;
      row.destination = from_in_addr(in_addr{destination});
      row.next_hop = from_in_addr(in_addr{gateway});
      row.prefix_len = static_cast<std::uint8_t>(std::popcount(mask));
      row.if_index = ::if_nametoindex(name.c_str());
      row.route_metric = metric;
      out.push_back(row);
    }
    return out;
  }

  std::optional<std::uint32_t> interface_metric(std::uint32_t if_index) const override {
    char name[IF_NAMESIZE] = {};
    if (::if_indextoname(if_index, name) == nullptr)
      return std::nullopt;
    return 0U;
  }

  // The kernel's own choice: the source address of a connected datagram socket, found among the
  // interfaces' addresses. Nothing is sent.
  std::optional<std::uint32_t> best_interface(const core::Ipv4Address& address) const override {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return std::nullopt;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(9);
    peer.sin_addr = to_in_addr(address);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    const bool found = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    ::close(fd);
    if (!found)
      return std::nullopt;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
      return std::nullopt;
    std::optional<std::uint32_t> index;
    for (const ifaddrs* entry = list; entry != nullptr && !index; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
        continue;
      const auto* own = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      if (own->sin_addr.s_addr == local.sin_addr.s_addr)
        index = ::if_nametoindex(entry->ifa_name);
    }
    ::freeifaddrs(list);
    if (index == 0U)
      return std::nullopt;
    return index;
  }

  std::optional<InterfaceCounters> counters(std::uint32_t if_index) const override {
    char name[IF_NAMESIZE] = {};
    if (::if_indextoname(if_index, name) == nullptr)
      return std::nullopt;
    const fs::path stats = fs::path("/sys/class/net") / name / "statistics";
    auto rx = read_number(stats / "rx_bytes");
    auto tx = read_number(stats / "tx_bytes");
    if (!rx || !tx)
      return std::nullopt;
    InterfaceCounters out;
    out.if_type = interface_type(name);
    out.in_octets = *rx;
    out.out_octets = *tx;
    out.in_discards = read_number(stats / "rx_dropped").value_or(0);
    out.in_errors = read_number(stats / "rx_errors").value_or(0);
    return out;
  }

  std::optional<std::vector<core::IpAddress>> resolve(std::string_view host) const override {
    const std::string name(host);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* answer = nullptr;
    if (::getaddrinfo(name.c_str(), "0", &hints, &answer) != 0)
      return std::nullopt;
    std::vector<core::IpAddress> out;
    for (const addrinfo* entry = answer; entry != nullptr; entry = entry->ai_next) {
      if (entry->ai_family == AF_INET) {
        out.emplace_back(
            from_in_addr(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr));
      } else if (entry->ai_family == AF_INET6) {
        core::Ipv6Address address;
        std::memcpy(address.bytes.data(),
                    &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr, 16);
        out.emplace_back(address);
      }
    }
    ::freeaddrinfo(answer);
    return out;
  }
};

// Echo requests through the kernel's datagram ICMP sockets; routers' time-exceeded answers arrive
// on the socket's error queue.
class LinuxEchoHandle final : public EchoHandle {
 public:
  explicit LinuxEchoHandle(int fd) : fd_(fd) {}
  LinuxEchoHandle(const LinuxEchoHandle&) = delete;
  LinuxEchoHandle& operator=(const LinuxEchoHandle&) = delete;
  ~LinuxEchoHandle() override { ::close(fd_); }

  std::optional<EchoReply> send(const core::Ipv4Address& destination, std::uint8_t ttl,
                                std::string_view payload, std::uint32_t timeout_ms) override {
    const int hops = ttl;
    if (::setsockopt(fd_, IPPROTO_IP, IP_TTL, &hops, sizeof hops) != 0)
      return std::nullopt;
    std::string packet(sizeof(icmphdr), '\0');
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.un.echo.sequence = htons(++sequence_);
    std::memcpy(packet.data(), &header, sizeof header);
    packet.append(payload);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = to_in_addr(destination);
    if (::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&peer),
                 sizeof peer) < 0)
      return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return std::nullopt;
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
        return std::nullopt;
      if ((wait.revents & POLLERR) != 0) {
        if (auto reply = read_error())
          return reply;
        continue;
      }
      char buffer[512];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t got =
          ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (got < static_cast<ssize_t>(sizeof(icmphdr)))
        continue;
      icmphdr answer{};
      std::memcpy(&answer, buffer, sizeof answer);
      if (answer.type == ICMP_ECHOREPLY && ntohs(answer.un.echo.sequence) == sequence_)
        return EchoReply{kEchoSuccess, from_in_addr(from.sin_addr)};
    }
  }

 private:
  std::optional<EchoReply> read_error() {
    char data[512];
    char control[512];
    iovec part{data, sizeof data};
    sockaddr_in from{};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(fd_, &message, MSG_ERRQUEUE) < 0)
      return std::nullopt;
    for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr;
         item = CMSG_NXTHDR(&message, item)) {
      if (item->cmsg_level != IPPROTO_IP || item->cmsg_type != IP_RECVERR)
        continue;
      sock_extended_err error{};
      std::memcpy(&error, CMSG_DATA(item), sizeof error);
      if (error.ee_origin != SO_EE_ORIGIN_ICMP)
        continue;
      sockaddr_in offender{};
      std::memcpy(&offender, SO_EE_OFFENDER(reinterpret_cast<sock_extended_err*>(CMSG_DATA(item))),
                  sizeof offender);
      const std::uint32_t status =
          error.ee_type == ICMP_TIME_EXCEEDED ? kEchoTtlExpired : kEchoDestinationUnreachable;
      return EchoReply{status, from_in_addr(offender.sin_addr)};
    }
    return std::nullopt;
  }

  int fd_;
  std::uint16_t sequence_ = 0;
};

class LinuxIcmpEcho final : public IcmpEcho {
 public:
  // None where the kernel's ping group range leaves this user out.
  std::unique_ptr<EchoHandle> open() const override {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
      return nullptr;
    const int on = 1;
    if (::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<LinuxEchoHandle>(fd);
  }
};

class LinuxMachine final : public Machine {
 public:
  std::optional<fs::path> system_folder() const override { return std::nullopt; }

  std::optional<std::uint64_t> disk_free(const fs::path& path) const override {
    struct statvfs facts{};
    if (::statvfs(path.c_str(), &facts) != 0)
      return std::nullopt;
    return static_cast<std::uint64_t>(facts.f_bavail) * facts.f_frsize;
  }

  std::optional<std::uint64_t> total_memory() const override {
    auto text = read_text("/proc/meminfo");
    if (!text)
      return std::nullopt;
    const auto at = text->find("MemTotal:");
    if (at == std::string::npos)
      return std::nullopt;
    char* end = nullptr;
    const unsigned long long kib = std::strtoull(text->c_str() + at + 9, &end, 10);
    if (end == text->c_str() + at + 9)
      return std::nullopt;
    return static_cast<std::uint64_t>(kib) * 1024U;
  }

  std::optional<std::string> environment(std::string_view name) const override {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !core::utf8_valid(value))
      return std::nullopt;
    return std::string(value);
  }
};

}  // namespace

void add_machine_services(OsServices& os) {
  os.ip_helper = std::make_shared<LinuxIpHelper>();
  os.icmp = std::make_shared<LinuxIcmpEcho>();
  os.wlan = std::make_shared<MissingWlan>();
  os.services = std::make_shared<MissingServiceControl>();
  os.event_log = std::make_shared<MissingEventLog>();
  os.elevation = std::make_shared<MissingElevation>();
  os.machine = std::make_shared<LinuxMachine>();
  os.registry_lists = std::make_shared<MissingRegistryLists>();
}

}  // namespace kovra::platform
