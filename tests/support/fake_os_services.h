#pragma once

// A scripted stand-in for the system's services: tests set what the registry, the process and
// window lists, the program starts and Steam's client library answer, and read back what was
// started.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/os/os_services.h"
#include "platform/steam/workshop_items.h"
#include "tests/support/fake_machine_services.h"

namespace kovra::test {

using platform::Command;
using platform::PlatformError;

class FakeRegistry final : public platform::Registry {
 public:
  void set(platform::RegistryRoot root, std::string key, std::string name,
           platform::RegistryValue value);
  void add_key(platform::RegistryRoot root, std::string key);

  std::optional<platform::RegistryValue> read_value(platform::RegistryRoot root,
                                                    std::string_view key,
                                                    std::string_view name) const override;
  bool key_exists(platform::RegistryRoot root, std::string_view key) const override;

 private:
  std::map<std::tuple<platform::RegistryRoot, std::string, std::string>, platform::RegistryValue>
      values_;
  std::set<std::pair<platform::RegistryRoot, std::string>> keys_;
};

class FakeProcesses final : public platform::Processes {
 public:
  // None: the system gives no list.
  std::optional<std::vector<platform::ProcessEntry>> processes =
      std::vector<platform::ProcessEntry>{};
  // The names the plain list gives; the snapshot's names when not set.
  std::optional<std::optional<std::vector<std::string>>> images;
  std::vector<platform::WindowEntry> windows;

  std::optional<std::vector<std::string>> running_images() const override;
  std::optional<std::vector<platform::ProcessEntry>> snapshot() const override;
  std::vector<platform::WindowEntry> top_level_windows() const override;
};

class FakePrograms final : public platform::Programs {
 public:
  // Every start succeeds unless these say otherwise. An address handed to a handler (open_with)
  // counts as a start: it is among spawned() and on_spawn answers for it, unless on_open_with
  // (given the wait too) stands in for the handler.
  std::function<std::expected<void, PlatformError>(const Command&)> on_spawn;
  std::function<std::expected<void, PlatformError>(const Command&, std::chrono::milliseconds)>
      on_open_with;
  std::function<std::optional<platform::ToolRun>(const Command&)> on_run;
  // Piped children (the download helper); without it every such start fails.
  std::function<std::expected<platform::PipedChild, PlatformError>(const Command&)> on_start_piped;
  std::filesystem::path program = "/opt/kovra/kovra";

  [[nodiscard]] std::vector<Command> spawned() const;
  [[nodiscard]] std::vector<Command> runs() const;
  // The wait each open_with was given, in order.
  [[nodiscard]] std::vector<std::chrono::milliseconds> handler_waits() const;

  std::expected<void, PlatformError> spawn_detached(const Command& command) const override;
  std::expected<void, PlatformError> open_with(const Command& handler,
                                               std::chrono::milliseconds wait) const override;
  std::expected<platform::ToolRun, PlatformError> run_hidden(const Command& command) const override;
  std::expected<platform::PipedChild, PlatformError> start_piped(
      const Command& command, std::span<const platform::EnvironmentEntry> env) const override;
  std::expected<std::filesystem::path, PlatformError> this_code_path() const override;

 private:
  mutable std::mutex mutex_;
  mutable std::vector<Command> spawned_;
  mutable std::vector<Command> runs_;
  mutable std::vector<std::chrono::milliseconds> handler_waits_;
};

class FakePlaces final : public platform::SystemPlaces {
 public:
  // Tools present on the fake system, found under this folder.
  std::set<std::string> tools = {"tasklist", "curl", "rundll32", "notepad"};
  std::filesystem::path tool_folder = "/fake/system";
  std::filesystem::path steam_default = "/fake/steam";
  std::filesystem::path hosts = "/fake/hosts";

  std::optional<std::filesystem::path> system_tool(std::string_view name) const override;
  std::optional<Command> open_with_handler(std::string_view target) const override;
  std::optional<Command> open_in_text_editor(const std::filesystem::path& file) const override;
  std::filesystem::path hosts_file() const override { return hosts; }
  std::filesystem::path default_steam_dir() const override;
  std::expected<void, PlatformError> fill_random(std::span<std::uint8_t> buffer) const override;
};

// A library whose entry points are the test's own functions.
class FakeLibrary final : public platform::LoadedLibrary {
 public:
  std::map<std::string, void*> symbols;
  void* symbol(const char* name) const override;
};

class FakeLibraryLoader final : public platform::LibraryLoader {
 public:
  // Off: the system cannot load the library at all, as on Linux.
  bool can_load = true;
  std::map<std::filesystem::path, std::shared_ptr<FakeLibrary>> libraries;

  bool supported() const override { return can_load; }
  [[nodiscard]] std::vector<std::filesystem::path> loads() const;

  std::expected<std::shared_ptr<platform::LoadedLibrary>, PlatformError> load(
      const std::filesystem::path& path) const override;

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::filesystem::path> loads_;
};

struct FakeOs {
  std::shared_ptr<FakeRegistry> registry = std::make_shared<FakeRegistry>();
  std::shared_ptr<FakeProcesses> processes = std::make_shared<FakeProcesses>();
  std::shared_ptr<FakePrograms> programs = std::make_shared<FakePrograms>();
  std::shared_ptr<FakePlaces> places = std::make_shared<FakePlaces>();
  std::shared_ptr<FakeLibraryLoader> steam_library = std::make_shared<FakeLibraryLoader>();
  std::shared_ptr<FakeIpHelper> ip_helper = std::make_shared<FakeIpHelper>();
  std::shared_ptr<FakeIcmpEcho> icmp = std::make_shared<FakeIcmpEcho>();
  std::shared_ptr<FakeWlan> wlan = std::make_shared<FakeWlan>();
  std::shared_ptr<FakeServiceControl> service_control = std::make_shared<FakeServiceControl>();
  std::shared_ptr<FakeEventLog> event_log = std::make_shared<FakeEventLog>();
  std::shared_ptr<FakeElevation> elevation = std::make_shared<FakeElevation>();
  std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
  std::shared_ptr<FakeRegistryLists> registry_lists = std::make_shared<FakeRegistryLists>();

  // The bundle over these fakes (they stay adjustable through the members).
  [[nodiscard]] std::shared_ptr<const platform::OsServices> services() const;
};

}  // namespace kovra::test
