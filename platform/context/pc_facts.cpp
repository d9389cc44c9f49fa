#include "platform/context/pc_facts.h"

#include <algorithm>
#include <filesystem>

#include "core/encoding/decimal.h"
#include "core/network/firewall.h"
#include "core/records/text_ops.h"
#include "platform/context/event_logs.h"
#include "platform/steam/steam_client.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFirewallKeys[] = {
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules",
    "SOFTWARE\\Policies\\Microsoft\\WindowsFirewall\\FirewallRules",
};

std::string_view trim_fact(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

// A program file that is gone, or is a folder or a link, leaves the service broken; one that
// cannot be looked at is not known to be.
bool program_file_broken(const std::string& program) {
  const auto info = entry_info(text_path(program));
  if (!info)
    return false;
  return !*info || (*info)->kind == EntryKind::Folder || (*info)->kind == EntryKind::Link;
}

}  // namespace

std::string join_windows_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '\\' && out.back() != '/')
    out += '\\';
  out += name;
  return out;
}

std::string expand_env_refs(const OsServices& os, std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto open = text.find('%', at);
    if (open == std::string_view::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    const auto close = text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out += text.substr(open);
      break;
    }
    const std::string_view name = text.substr(open + 1, close - open - 1);
    std::optional<std::string> value;
    if (!name.empty())
      value = os.machine->environment(name);
    if (value) {
      out += *value;
      at = close + 1;
    } else {
      out += '%';
      at = open + 1;
    }
  }
  return out;
}

std::string service_program(std::string_view binary_path) {
  const std::string_view text = trim_fact(binary_path);
  if (!text.empty() && text.front() == '"') {
    const auto close = text.find('"', 1);
    return std::string(text.substr(1, close == std::string_view::npos ? text.npos : close - 1));
  }
  const auto exe = core::ascii_lower(text).find(".exe");
  if (exe == std::string::npos)
    return std::string(text);
  return std::string(text.substr(0, exe + 4));
}

std::optional<core::BattlEyeServiceState> battleye_service_state(const OsServices& os) {
  using State = core::BattlEyeServiceState;
  auto facts = os.services->query("BEService");
  if (!facts)
    return std::nullopt;
  if (std::holds_alternative<ServiceFacts::Missing>(facts->value))
    return State::Missing;
  const auto& found = std::get<ServiceFacts::Found>(facts->value);
  if (!found.config)
    return std::nullopt;
  if (found.config->start_type == kServiceDisabled)
    return State::Disabled;
  const std::string program = service_program(found.config->binary_path);
  if (!program.empty() && program_file_broken(program))
    return State::Broken;
  if (!found.state)
    return std::nullopt;
  return *found.state == kServiceRunning ? State::Running : State::Stopped;
}

std::optional<std::vector<std::string>> firewall_rule_texts(const OsServices& os) {
  std::optional<std::vector<std::string>> out;
  for (std::string_view key : kFirewallKeys) {
    auto values = os.registry_lists->values(RegistryRoot::LocalMachine, key);
    if (!values)
      continue;
    if (!out)
      out.emplace();
    for (const auto& entry : *values) {
      if (auto text = registry_text(entry.second))
        out->push_back(expand_env_refs(os, *text));
    }
  }
  return out;
}

std::vector<std::string> game_program_paths(std::string_view game_dir) {
  return {join_windows_path(game_dir, "DayZ_x64.exe"), join_windows_path(game_dir, "DayZ_BE.exe")};
}

}  // namespace kovra::platform

namespace kovra::platform {

namespace {

constexpr std::string_view kMemoryKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";
constexpr std::string_view kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr std::string_view kInternetKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr std::string_view kVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view kDisplayClassKey =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
constexpr std::string_view kDllNames[] = {"d3d9.dll", "dxgi.dll", "d3d11.dll", "dsound.dll",
                                          "dinput8.dll"};

std::optional<std::string> registry_string(const OsServices& os, RegistryRoot root,
                                           std::string_view key, std::string_view name) {
  auto value = os.registry->read_value(root, key, name);
  if (!value)
    return std::nullopt;
  return registry_text(*value);
}

std::optional<std::uint32_t> registry_dword(const OsServices& os, RegistryRoot root,
                                            std::string_view key, std::string_view name) {
  auto value = os.registry->read_value(root, key, name);
  if (!value || value->bytes.size() != 4 ||
      (value->type != kRegDword && value->type != kRegDwordBigEndian))
    return std::nullopt;
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(value->bytes[i]));
  };
  if (value->type == kRegDword)
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  return byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
}

std::string last_component(std::string_view path) {
  const auto slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void sort_unique(std::vector<std::string>& names) {
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

bool documents_in_onedrive(const OsServices& os, const std::string& documents) {
  const std::vector<std::string> folders = onedrive_folders(os);
  return core::path_under_any(documents, folders);
}

}  // namespace

std::optional<bool> page_file_state(const OsServices& os) {
  auto value = os.registry->read_value(RegistryRoot::LocalMachine, kMemoryKey, "PagingFiles");
  if (!value || value->type != kRegMultiSz)
    return std::nullopt;
  auto text = registry_text(*value);
  if (!text)
    return std::nullopt;
  for (std::size_t at = 0; at <= text->size();) {
    const auto end = text->find('\n', at);
    if (!trim_fact(std::string_view(*text).substr(at, end - at)).empty())
      return true;
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  return false;
}

std::optional<std::string> documents_folder(const OsServices& os) {
  auto personal = registry_string(os, RegistryRoot::CurrentUser, kShellFoldersKey, "Personal");
  if (!personal)
    return std::nullopt;
  return expand_env_refs(os, *personal);
}

std::vector<std::string> onedrive_folders(const OsServices& os) {
  std::vector<std::string> out;
  for (std::string_view name : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
    auto value = os.machine->environment(name);
    if (value && !trim_fact(*value).empty())
      out.push_back(*value);
  }
  return out;
}

std::optional<bool> read_proxy_settings(const OsServices& os) {
  if (!os.registry->key_exists(RegistryRoot::CurrentUser, kInternetKey))
    return std::nullopt;
  const bool enabled =
      registry_dword(os, RegistryRoot::CurrentUser, kInternetKey, "ProxyEnable") == 1U;
  const std::string server =
      registry_string(os, RegistryRoot::CurrentUser, kInternetKey, "ProxyServer").value_or("");
  const std::string script =
      registry_string(os, RegistryRoot::CurrentUser, kInternetKey, "AutoConfigURL").value_or("");
  return (enabled && !trim_fact(server).empty()) || !trim_fact(script).empty();
}

std::optional<std::vector<std::string>> plain_file_names(const fs::path& folder) {
  auto entries = list_folder(folder);
  if (!entries)
    return std::nullopt;
  std::vector<std::string> out;
  for (const FolderEntry& entry : *entries) {
    if (entry.info.kind == EntryKind::File ||
        (entry.info.kind == EntryKind::Link && is_regular_file_at(entry.path)))
      out.push_back(entry.name);
  }
  return out;
}

std::vector<std::string> foreign_dll_names(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    std::string lower = core::unicode_lower(name);
    if (std::ranges::find(kDllNames, lower) != std::end(kDllNames))
      out.push_back(std::move(lower));
  }
  return out;
}

std::vector<std::string> removed_threat_files(const std::vector<core::DefenderEvent>& events,
                                              const std::vector<std::string>& folders) {
  std::vector<std::string> normalized;
  for (const std::string& folder : folders) {
    std::string form = core::normalize_windows_path(folder);
    if (!form.empty())
      normalized.push_back(std::move(form));
  }
  std::vector<std::string> out;
  for (const core::DefenderEvent& event : events) {
    const auto* threat = std::get_if<core::DefenderEvent::Threat>(&event.value);
    if (threat == nullptr)
      continue;
    for (const std::string& path : threat->paths) {
      const std::string form = core::normalize_windows_path(path);
      const bool under = std::ranges::any_of(normalized, [&](const std::string& folder) {
        return form.size() > folder.size() + 1 && form.starts_with(folder) &&
               form[folder.size()] == '\\';
      });
      const auto there = target_info(text_path(path));
      const bool gone = !there || !*there;
      if (under && gone)
        out.push_back(last_component(path));
    }
  }
  sort_unique(out);
  return out;
}

std::vector<std::string> blocked_program_names(const std::vector<core::DefenderEvent>& events,
                                               const std::vector<std::string>& programs) {
  std::vector<std::string> normalized;
  for (const std::string& program : programs)
    normalized.push_back(core::normalize_windows_path(program));
  std::vector<std::string> out;
  for (const core::DefenderEvent& event : events) {
    const auto* blocked = std::get_if<core::DefenderEvent::Blocked>(&event.value);
    if (blocked != nullptr &&
        std::ranges::find(normalized, core::normalize_windows_path(blocked->process)) !=
            normalized.end())
      out.push_back(last_component(blocked->process));
  }
  sort_unique(out);
  return out;
}

std::vector<std::pair<std::string, std::string>> windows_version_text(const OsServices& os) {
  std::vector<std::pair<std::string, std::string>> out;
  if (os.registry->key_exists(RegistryRoot::LocalMachine, kVersionKey)) {
    auto build = registry_string(os, RegistryRoot::LocalMachine, kVersionKey, "CurrentBuildNumber");
    auto ubr = registry_dword(os, RegistryRoot::LocalMachine, kVersionKey, "UBR");
    auto display = registry_string(os, RegistryRoot::LocalMachine, kVersionKey, "DisplayVersion");
    std::string name = "Windows";
    if (build) {
      if (auto number = core::parse_plus_decimal(*build, 0xFFFFFFFFU))
        name = *number > 21999 ? "Windows 11" : "Windows 10";
    }
    out.emplace_back("windows", name + " " + display.value_or("") + " (build " +
                                    build.value_or("?") + "." +
                                    (ubr ? std::to_string(*ubr) : std::string("?")) + ")");
  }
  if (auto adapters = os.registry_lists->subkeys(RegistryRoot::LocalMachine, kDisplayClassKey)) {
    for (const std::string& subkey : *adapters) {
      if (subkey.size() != 4)
        continue;
      const std::string key = std::string(kDisplayClassKey) + "\\" + subkey;
      auto desc = registry_string(os, RegistryRoot::LocalMachine, key, "DriverDesc");
      if (!desc)
        continue;
      out.emplace_back(
          "graphics",
          *desc + ", driver " +
              registry_string(os, RegistryRoot::LocalMachine, key, "DriverVersion").value_or("") +
              " of " +
              registry_string(os, RegistryRoot::LocalMachine, key, "DriverDate").value_or(""));
    }
  }
  if (auto page_file = page_file_state(os))
    out.emplace_back("page file", *page_file ? "on" : "off");
  if (auto documents = documents_folder(os))
    out.emplace_back("documents", documents_in_onedrive(os, *documents) ? "OneDrive" : "local");
  return out;
}

core::PcFacts collect_pc_facts(const OsServices& os,
                               const std::optional<core::GameInstall>& install,
                               bool battleye_failed) {
  core::PcFacts facts;
  if (install) {
    // A game folder that cannot be listed shows no foreign files: none can be named.
    if (auto names = plain_file_names(text_path(install->game_dir)))
      facts.foreign_dlls = foreign_dll_names(*names);
    sort_unique(facts.foreign_dlls);
  }
  facts.battleye_service = battleye_service_state(os);
  if (install)
    facts.disk_free = os.machine->disk_free(text_path(install->game_dir));
  facts.total_memory = os.machine->total_memory();
  facts.page_file = page_file_state(os);
  if (auto documents = documents_folder(os))
    facts.documents_in_cloud = documents_in_onedrive(os, *documents);
  if (install) {
    const std::vector<std::string> folders = {
        install->game_dir,
        join_windows_path(join_windows_path(install->library_dir, "steamapps/workshop/content"),
                          "221100")};
    const std::vector<std::string> programs = game_program_paths(install->game_dir);
    facts.defender_threats = removed_threat_files(recent_defender_events(os, 30), folders);
    facts.folder_access_blocked = blocked_program_names(recent_defender_events(os, 7), programs);
    const std::vector<std::string> rules =
        firewall_rule_texts(os).value_or(std::vector<std::string>{});
    facts.firewall_blocks = core::firewall_blocked_programs(rules, programs);
  }
  facts.battleye_failed = battleye_failed;
  return facts;
}

}  // namespace kovra::platform
