/*
 * Reads facts about a Windows PC through the OsServices interfaces and the file system.
 * battleye_service_state queries the service, cuts the program out of its command line with
 * service_program and looks at that file on disk. firewall_rule_texts gathers the registry texts
 * and passes each through expand_env_refs. What could not be read comes back as no value, so a
 * caller can tell "unknown" from a state that was found.
 */
#include "platform/system/pc_facts.h"

#include <filesystem>
#include <system_error>

#include "core/encoding/letter_case.h"
#include "platform/steam/steam_client.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFirewallKeys[] = {
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\FirewallRules",
    "SOFTWARE\\Policies\\Microsoft\\WindowsFirewall\\FirewallRules",
};

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

// A program file that is gone, or is a folder or a link, leaves the service broken.
bool program_file_broken(const std::string& program) {
  std::error_code ec;
  // symlink_status looks at the link itself; status would follow it and the link test below could
  // never hold.
  const fs::file_status status = fs::symlink_status(program, ec);
  // Errors other than a missing path, such as denied access, prove nothing about the file, so they
  // do not make it broken.
  if (ec)
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
  if (!fs::exists(status))
    return true;
  return fs::is_directory(status) || fs::is_symlink(status);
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
      // The inserted value is not scanned again, so a '%' inside it stays as it is.
      out += *value;
      at = close + 1;
    } else {
      // Only the opening '%' is used up, so the closing one may open the next reference: with A
      // set to x, "%%A%" gives "%x".
      out += '%';
      at = open + 1;
    }
  }
  return out;
}

std::string service_program(std::string_view binary_path) {
  const std::string_view text = trim(binary_path);
  if (!text.empty() && text.front() == '"') {
    const auto close = text.find('"', 1);
    // Without a closing quote the rest of the text is taken.
    return std::string(text.substr(1, close == std::string_view::npos ? text.npos : close - 1));
  }
  // The offset found in the lowered copy cuts the original text: in "C:\x.EXE -s" it is 4, so 8
  // bytes stay and the arguments go.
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
  // Disabled is decided before the file is looked at, and a missing run state matters only once
  // Disabled and Broken are ruled out.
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
    // A key that opens but holds no texts still gives an empty list, which differs from no value.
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
