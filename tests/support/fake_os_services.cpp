#include "tests/support/fake_os_services.h"

#include "platform/storage/files.h"

namespace kovra::test {

using platform::RegistryRoot;

void FakeRegistry::set(RegistryRoot root, std::string key, std::string name,
                       platform::RegistryValue value) {
  values_[{root, std::move(key), std::move(name)}] = std::move(value);
}

void FakeRegistry::add_key(RegistryRoot root, std::string key) {
  keys_.insert({root, std::move(key)});
}

std::optional<platform::RegistryValue> FakeRegistry::read_value(RegistryRoot root,
                                                                std::string_view key,
                                                                std::string_view name) const {
  auto it = values_.find({root, std::string(key), std::string(name)});
  if (it == values_.end())
    return std::nullopt;
  return it->second;
}

bool FakeRegistry::key_exists(RegistryRoot root, std::string_view key) const {
  return keys_.contains({root, std::string(key)});
}

std::optional<std::vector<std::string>> FakeProcesses::running_images() const {
  if (images)
    return *images;
  if (!processes)
    return std::nullopt;
  std::vector<std::string> out;
  for (const auto& entry : *processes)
    out.push_back(entry.image);
  return out;
}

std::optional<std::vector<platform::ProcessEntry>> FakeProcesses::snapshot() const {
  return processes;
}

std::vector<platform::WindowEntry> FakeProcesses::top_level_windows() const {
  return windows;
}

std::vector<Command> FakePrograms::spawned() const {
  std::lock_guard lock(mutex_);
  return spawned_;
}

std::vector<Command> FakePrograms::runs() const {
  std::lock_guard lock(mutex_);
  return runs_;
}

std::vector<std::chrono::milliseconds> FakePrograms::handler_waits() const {
  std::lock_guard lock(mutex_);
  return handler_waits_;
}

std::expected<void, PlatformError> FakePrograms::spawn_detached(const Command& command) const {
  {
    std::lock_guard lock(mutex_);
    spawned_.push_back(command);
  }
  if (on_spawn)
    return on_spawn(command);
  return {};
}

std::expected<void, PlatformError> FakePrograms::open_with(const Command& handler,
                                                           std::chrono::milliseconds wait) const {
  {
    std::lock_guard lock(mutex_);
    handler_waits_.push_back(wait);
  }
  if (on_open_with) {
    {
      std::lock_guard lock(mutex_);
      spawned_.push_back(handler);
    }
    return on_open_with(handler, wait);
  }
  return spawn_detached(handler);
}

std::expected<platform::ToolRun, PlatformError> FakePrograms::run_hidden(
    const Command& command) const {
  {
    std::lock_guard lock(mutex_);
    runs_.push_back(command);
  }
  if (on_run) {
    if (auto run = on_run(command))
      return std::move(*run);
  }
  return std::unexpected(
      PlatformError::file_not_found("start", platform::path_text(command.program)));
}

std::expected<platform::PipedChild, PlatformError> FakePrograms::start_piped(
    const Command& command, std::span<const platform::EnvironmentEntry>) const {
  if (on_start_piped)
    return on_start_piped(command);
  return std::unexpected(PlatformError::other("no piped children on the fake system"));
}

std::expected<std::filesystem::path, PlatformError> FakePrograms::this_code_path() const {
  return program;
}

std::optional<std::filesystem::path> FakePlaces::system_tool(std::string_view name) const {
  if (!tools.contains(std::string(name)))
    return std::nullopt;
  return tool_folder / (std::string(name) + ".exe");
}

std::optional<Command> FakePlaces::open_with_handler(std::string_view target) const {
  auto rundll = system_tool("rundll32");
  if (!rundll)
    return std::nullopt;
  return Command{*rundll, {"url.dll,FileProtocolHandler", std::string(target)}, std::nullopt};
}

std::optional<Command> FakePlaces::open_in_text_editor(const std::filesystem::path& file) const {
  auto notepad = system_tool("notepad");
  if (!notepad)
    return std::nullopt;
  return Command{*notepad, {file.string()}, std::nullopt};
}

std::filesystem::path FakePlaces::default_steam_dir() const {
  return steam_default;
}

std::expected<void, PlatformError> FakePlaces::fill_random(std::span<std::uint8_t> buffer) const {
  std::uint8_t next = 1;
  for (auto& byte : buffer)
    byte = next++;
  return {};
}

void* FakeLibrary::symbol(const char* name) const {
  auto it = symbols.find(name);
  return it == symbols.end() ? nullptr : it->second;
}

std::vector<std::filesystem::path> FakeLibraryLoader::loads() const {
  std::lock_guard lock(mutex_);
  return loads_;
}

std::expected<std::shared_ptr<platform::LoadedLibrary>, PlatformError> FakeLibraryLoader::load(
    const std::filesystem::path& path) const {
  {
    std::lock_guard lock(mutex_);
    loads_.push_back(path);
  }
  auto it = libraries.find(path);
  if (it == libraries.end())
    return std::unexpected(PlatformError{
        platform::ErrorKind::NotFound, 126, "The specified module could not be found.", {}, {}});
  return std::shared_ptr<platform::LoadedLibrary>(it->second);
}

std::shared_ptr<const platform::OsServices> FakeOs::services() const {
  auto os = std::make_shared<platform::OsServices>();
  os->registry = registry;
  os->processes = processes;
  os->programs = programs;
  os->places = places;
  os->steam_library = steam_library;
  os->ip_helper = ip_helper;
  os->icmp = icmp;
  os->wlan = wlan;
  os->services = service_control;
  os->event_log = event_log;
  os->elevation = elevation;
  os->machine = machine;
  os->registry_lists = registry_lists;
  return os;
}

}  // namespace kovra::test
