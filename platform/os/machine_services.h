#pragma once

// The system facilities behind the network path, the computer's facts and the administrator
// actions: adapters and routes, echo requests, Wi-Fi, services, event logs, elevated starts, and
// where the system keeps its folders. Each is a small interface of the `OsServices` bundle; a
// facility the system lacks answers the way the system answers for a missing one (none, an empty
// list, or "not started").

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/encoding/ip_address.h"
#include "core/encoding/ipv4.h"

namespace kovra::platform {

// ---- IP helper ----------------------------------------------------------------------------------

inline constexpr std::uint32_t kIfTypeEthernet = 6;
inline constexpr std::uint32_t kIfTypePpp = 23;
inline constexpr std::uint32_t kIfTypeLoopback = 24;
inline constexpr std::uint32_t kIfTypeProprietaryVirtual = 53;
inline constexpr std::uint32_t kIfTypeWifi = 71;

// One adapter as the system lists it, before any filtering.
struct AdapterInfo {
  std::string friendly_name;
  std::string description;
  std::uint32_t if_index = 0;
  std::uint32_t if_type = 0;
  bool up = false;

  friend bool operator==(const AdapterInfo&, const AdapterInfo&) = default;
};

// One row of the routing table; rows of other families have `ipv4` false.
struct RouteEntry {
  core::Ipv4Address destination;
  std::uint8_t prefix_len = 0;
  std::uint32_t if_index = 0;
  core::Ipv4Address next_hop;
  std::uint32_t route_metric = 0;
  bool ipv4 = true;

  friend bool operator==(const RouteEntry&, const RouteEntry&) = default;
};

struct InterfaceCounters {
  std::uint32_t if_type = 0;
  std::uint64_t in_octets = 0;
  std::uint64_t out_octets = 0;
  std::uint64_t in_discards = 0;
  std::uint64_t in_errors = 0;

  friend bool operator==(const InterfaceCounters&, const InterfaceCounters&) = default;
};

class IpHelper {
 public:
  virtual ~IpHelper() = default;
  // Every adapter in the system's order; none when the system gives no list.
  [[nodiscard]] virtual std::optional<std::vector<AdapterInfo>> adapters() const = 0;
  // The routing table in its order; none when it cannot be read.
  [[nodiscard]] virtual std::optional<std::vector<RouteEntry>> routes() const = 0;
  // The interface's own IPv4 metric; none when unreadable.
  [[nodiscard]] virtual std::optional<std::uint32_t> interface_metric(
      std::uint32_t if_index) const = 0;
  // The interface the system would send to the address through; none when it names none.
  [[nodiscard]] virtual std::optional<std::uint32_t> best_interface(
      const core::Ipv4Address& address) const = 0;
  [[nodiscard]] virtual std::optional<InterfaceCounters> counters(std::uint32_t if_index) const = 0;
  // The resolver's answer in its order; none on a resolver error.
  [[nodiscard]] virtual std::optional<std::vector<core::IpAddress>> resolve(
      std::string_view host) const = 0;
};

// ---- ICMP echo ----------------------------------------------------------------------------------

inline constexpr std::uint32_t kEchoSuccess = 0;
inline constexpr std::uint32_t kEchoTtlExpired = 11013;
inline constexpr std::uint32_t kEchoDestinationUnreachable = 11003;

struct EchoReply {
  std::uint32_t status = kEchoSuccess;
  core::Ipv4Address from;

  friend bool operator==(const EchoReply&, const EchoReply&) = default;
};

class EchoHandle {
 public:
  virtual ~EchoHandle() = default;  // closes the handle
  // One request with that time-to-live; none when no reply came within the time-out.
  [[nodiscard]] virtual std::optional<EchoReply> send(const core::Ipv4Address& destination,
                                                      std::uint8_t ttl, std::string_view payload,
                                                      std::uint32_t timeout_ms) = 0;
};

class IcmpEcho {
 public:
  virtual ~IcmpEcho() = default;
  // None when the system offers no echo handle to this process.
  [[nodiscard]] virtual std::unique_ptr<EchoHandle> open() const = 0;
};

// ---- WLAN ---------------------------------------------------------------------------------------

class Wlan {
 public:
  virtual ~Wlan() = default;
  // The current connection's signal quality as the service reports it; none without a service or
  // a connection on that interface.
  [[nodiscard]] virtual std::optional<std::uint32_t> signal_quality(
      std::uint32_t if_index) const = 0;
};

// ---- services -----------------------------------------------------------------------------------

inline constexpr std::uint32_t kServiceDisabled = 4;
inline constexpr std::uint32_t kServiceRunning = 4;

struct ServiceConfig {
  std::uint32_t start_type = 0;
  std::string binary_path;

  friend bool operator==(const ServiceConfig&, const ServiceConfig&) = default;
};

struct ServiceFacts {
  struct Missing {  // the service does not exist
    friend bool operator==(const Missing&, const Missing&) = default;
  };
  struct Found {
    std::optional<ServiceConfig> config;  // none when unreadable
    std::optional<std::uint32_t> state;   // current state; none when unreadable
    friend bool operator==(const Found&, const Found&) = default;
  };
  std::variant<Missing, Found> value;
  friend bool operator==(const ServiceFacts&, const ServiceFacts&) = default;
};

class ServiceControl {
 public:
  virtual ~ServiceControl() = default;
  // None when the service manager cannot be reached or the service cannot be opened.
  [[nodiscard]] virtual std::optional<ServiceFacts> query(std::string_view name) const = 0;
};

// ---- event log ----------------------------------------------------------------------------------

// One step of a query, newest first.
struct EventStep {
  struct Record {  // the rendered XML; none when the record could not be rendered
    std::optional<std::string> xml;
    friend bool operator==(const Record&, const Record&) = default;
  };
  struct End {
    friend bool operator==(const End&, const End&) = default;
  };
  struct Broken {  // the query broke off
    std::uint32_t error = 0;
    friend bool operator==(const Broken&, const Broken&) = default;
  };
  std::variant<Record, End, Broken> value;
  friend bool operator==(const EventStep&, const EventStep&) = default;
};

class EventCursor {
 public:
  virtual ~EventCursor() = default;
  [[nodiscard]] virtual EventStep next() = 0;
};

class EventLog {
 public:
  virtual ~EventLog() = default;
  // The records of the channel that match the query, newest first; none when it cannot be opened.
  [[nodiscard]] virtual std::unique_ptr<EventCursor> query(std::string_view channel,
                                                           std::string_view query) const = 0;
};

// ---- elevated starts ----------------------------------------------------------------------------

// A started elevated process whose end was not seen; waiting on it never ends it.
class ElevatedProcess {
 public:
  virtual ~ElevatedProcess() = default;
  virtual void wait() = 0;
};

struct ElevatedRun {
  struct Exited {
    std::uint32_t code = 0;
    friend bool operator==(const Exited&, const Exited&) = default;
  };
  struct Declined {
    friend bool operator==(const Declined&, const Declined&) = default;
  };
  // The process still runs; it is handed back so that its end can be waited for.
  struct TimedOut {
    std::shared_ptr<ElevatedProcess> process;
    friend bool operator==(const TimedOut&, const TimedOut&) { return true; }
  };
  struct WaitFailed {
    std::uint32_t error = 0;
    std::shared_ptr<ElevatedProcess> process;
    friend bool operator==(const WaitFailed& a, const WaitFailed& b) { return a.error == b.error; }
  };
  struct NotStarted {
    std::uint32_t error = 0;
    friend bool operator==(const NotStarted&, const NotStarted&) = default;
  };
  std::variant<Exited, Declined, TimedOut, WaitFailed, NotStarted> value;
  friend bool operator==(const ElevatedRun&, const ElevatedRun&) = default;
};

// The system's error for a request it does not support.
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorCancelled = 1223;

class Elevation {
 public:
  virtual ~Elevation() = default;
  // Starts the program with administrator rights through the system's prompt and waits at most
  // `wait_ms` for it. The argument line is handed over as one text.
  [[nodiscard]] virtual ElevatedRun run(const std::filesystem::path& program,
                                        std::string_view arguments,
                                        const std::filesystem::path& working_dir,
                                        std::uint32_t wait_ms) const = 0;
};

// ---- registry lists
// ------------------------------------------------------------------------------

enum class RegistryRoot : std::uint8_t;
struct RegistryValue;

class RegistryLists {
 public:
  virtual ~RegistryLists() = default;
  // The key's values (name and value) in enumeration order; none when the key does not open.
  [[nodiscard]] virtual std::optional<std::vector<std::pair<std::string, RegistryValue>>> values(
      RegistryRoot root, std::string_view key) const = 0;
  // The names of the key's subkeys in enumeration order; none when the key does not open.
  [[nodiscard]] virtual std::optional<std::vector<std::string>> subkeys(
      RegistryRoot root, std::string_view key) const = 0;
};

// ---- the machine --------------------------------------------------------------------------------

class Machine {
 public:
  virtual ~Machine() = default;
  // The system's own program folder (Windows' System32); none where there is none.
  [[nodiscard]] virtual std::optional<std::filesystem::path> system_folder() const = 0;
  // Bytes free to the current user on the volume of the path.
  [[nodiscard]] virtual std::optional<std::uint64_t> disk_free(
      const std::filesystem::path& path) const = 0;
  [[nodiscard]] virtual std::optional<std::uint64_t> total_memory() const = 0;
  // An environment value that is valid UTF-8; none when unset.
  [[nodiscard]] virtual std::optional<std::string> environment(std::string_view name) const = 0;
};

}  // namespace kovra::platform
