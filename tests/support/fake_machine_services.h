#pragma once

// Scripted stand-ins for the network, service, event log, elevation and machine facilities.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/os_services.h"

namespace kovra::test {

class FakeIpHelper final : public platform::IpHelper {
 public:
  std::optional<std::vector<platform::AdapterInfo>> adapter_list =
      std::vector<platform::AdapterInfo>{};
  std::optional<std::vector<platform::RouteEntry>> route_table =
      std::vector<platform::RouteEntry>{};
  std::map<std::uint32_t, std::uint32_t> metrics;  // missing: unreadable
  std::map<std::string, std::uint32_t> best;       // dotted address → interface
  std::map<std::uint32_t, platform::InterfaceCounters> interface_counters;
  std::map<std::string, std::vector<core::IpAddress>> names;  // missing: resolver error

  [[nodiscard]] int resolve_calls() const;

  std::optional<std::vector<platform::AdapterInfo>> adapters() const override;
  std::optional<std::vector<platform::RouteEntry>> routes() const override;
  std::optional<std::uint32_t> interface_metric(std::uint32_t if_index) const override;
  std::optional<std::uint32_t> best_interface(const core::Ipv4Address& address) const override;
  std::optional<platform::InterfaceCounters> counters(std::uint32_t if_index) const override;
  std::optional<std::vector<core::IpAddress>> resolve(std::string_view host) const override;

 private:
  mutable std::mutex mutex_;
  mutable int resolve_calls_ = 0;
};

// Answers each request from a script keyed by time-to-live; the script is called with the
// request's number within its hop (0 to 3).
class FakeIcmpEcho final : public platform::IcmpEcho {
 public:
  bool available = true;
  std::function<std::optional<platform::EchoReply>(std::uint8_t ttl, int attempt)> answer;

  std::unique_ptr<platform::EchoHandle> open() const override;
  [[nodiscard]] std::vector<std::string> payloads() const;

 private:
  friend class FakeEchoHandle;
  mutable std::mutex mutex_;
  mutable std::vector<std::string> payloads_;
};

class FakeWlan final : public platform::Wlan {
 public:
  std::map<std::uint32_t, std::uint32_t> quality;
  std::optional<std::uint32_t> signal_quality(std::uint32_t if_index) const override;
};

class FakeServiceControl final : public platform::ServiceControl {
 public:
  std::map<std::string, std::optional<platform::ServiceFacts>> facts;  // missing: unreachable
  std::optional<platform::ServiceFacts> query(std::string_view name) const override;
};

class FakeEventLog final : public platform::EventLog {
 public:
  // Per channel the steps newest first; a channel missing here cannot be opened. An End is added
  // after the last step unless the steps end with a Broken.
  std::map<std::string, std::vector<platform::EventStep>> channels;
  // Records the system writes while the launcher runs (as it does when a program crashes): asked
  // for at each query of an open channel, newest first, they come before its scripted steps.
  std::function<std::vector<platform::EventStep>(std::string_view channel)> arriving;
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> queries() const;

  std::unique_ptr<platform::EventCursor> query(std::string_view channel,
                                               std::string_view query) const override;

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::pair<std::string, std::string>> queries_;
};

struct ElevatedCall {
  std::filesystem::path program;
  std::string arguments;
  std::filesystem::path working_dir;
  std::uint32_t wait_ms = 0;

  friend bool operator==(const ElevatedCall&, const ElevatedCall&) = default;
};

class FakeElevation final : public platform::Elevation {
 public:
  // Every run exits with 0 unless this says otherwise.
  std::function<platform::ElevatedRun(const ElevatedCall&)> on_run;
  [[nodiscard]] std::vector<ElevatedCall> calls() const;

  platform::ElevatedRun run(const std::filesystem::path& program, std::string_view arguments,
                            const std::filesystem::path& working_dir,
                            std::uint32_t wait_ms) const override;

 private:
  mutable std::mutex mutex_;
  mutable std::vector<ElevatedCall> calls_;
};

class FakeMachine final : public platform::Machine {
 public:
  std::optional<std::filesystem::path> system = std::filesystem::path("C:\\Windows\\System32");
  std::map<std::filesystem::path, std::uint64_t> free_space;
  std::optional<std::uint64_t> memory;
  std::map<std::string, std::string> env;

  std::optional<std::filesystem::path> system_folder() const override { return system; }
  std::optional<std::uint64_t> disk_free(const std::filesystem::path& path) const override;
  std::optional<std::uint64_t> total_memory() const override { return memory; }
  std::optional<std::string> environment(std::string_view name) const override;
};

class FakeRegistryLists final : public platform::RegistryLists {
 public:
  std::map<std::pair<platform::RegistryRoot, std::string>,
           std::vector<std::pair<std::string, platform::RegistryValue>>>
      keys;
  std::map<std::pair<platform::RegistryRoot, std::string>, std::vector<std::string>> children;
  std::optional<std::vector<std::pair<std::string, platform::RegistryValue>>> values(
      platform::RegistryRoot root, std::string_view key) const override;
  std::optional<std::vector<std::string>> subkeys(platform::RegistryRoot root,
                                                  std::string_view key) const override;
};

// A registry text value as the registry stores it: UTF-16LE with a final NUL.
[[nodiscard]] platform::RegistryValue registry_string(std::string_view ascii,
                                                      std::uint32_t type = platform::kRegSz);

}  // namespace kovra::test
