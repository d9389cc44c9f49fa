#include "platform/context/admin_actions.h"

#include "core/encoding/base64.h"
#include "core/encoding/utf8.h"
#include "core/network/hosts.h"
#include "core/network/vpn_bypass.h"
#include "core/records/text_ops.h"
#include "platform/context/pc_facts.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

using core::Fix;

constexpr std::uint64_t kHostsReadLimit = 1048576;
constexpr std::string_view kForeignDlls[] = {"d3d9.dll", "dxgi.dll", "d3d11.dll", "dsound.dll",
                                             "dinput8.dll"};

FixOutcome failed(std::string text) {
  return FixOutcome::Failed{std::move(text)};
}

AdminResult result(FixOutcome outcome) {
  return AdminResult{std::move(outcome), nullptr};
}

// A hidden tool from the system folder: its exit code, or the failure text.
std::expected<int, std::string> run_system_tool(const OsServices& os, std::string_view system_dir,
                                                std::string_view tool,
                                                std::vector<std::string> args) {
  Command command{text_path(join_windows_path(system_dir, tool)), std::move(args),
                  text_path(system_dir)};
  auto run = os.programs->run_hidden(command);
  if (!run)
    return std::unexpected(std::string(tool) + ": could not be started: " + run.error().text);
  return run->exit_code;
}

FixOutcome start_detached(const OsServices& os, std::string_view system_dir, std::string program,
                          std::vector<std::string> args, std::string_view label) {
  auto started = os.programs->spawn_detached(
      Command{text_path(program), std::move(args), text_path(system_dir)});
  if (!started)
    return failed(std::string(label) + ": " + started.error().text);
  return FixOutcome::Done{};
}

bool is_foreign_dll(std::string_view name) {
  const std::string lower = core::unicode_lower(name);
  return std::ranges::find(kForeignDlls, lower) != std::end(kForeignDlls);
}

std::string regex_escaped_host(std::string_view host) {
  std::string out;
  for (char c : host) {
    if (c == '.')
      out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

void AdminResult::wait_until_ended() const {
  if (still_running)
    still_running->wait();
}

std::optional<std::string> system_folder(const OsServices& os) {
  auto folder = os.machine->system_folder();
  if (!folder || folder->empty())
    return std::nullopt;
  return path_text(*folder);
}

AdminResult elevated_outcome(std::string_view tool, const ElevatedRun& run) {
  const std::string name(tool);
  if (const auto* exited = std::get_if<ElevatedRun::Exited>(&run.value)) {
    if (exited->code == 0)
      return result(FixOutcome::Done{});
    return result(failed(name + " exit code " + std::to_string(exited->code)));
  }
  if (std::holds_alternative<ElevatedRun::Declined>(run.value))
    return result(FixOutcome::Declined{});
  if (const auto* timed_out = std::get_if<ElevatedRun::TimedOut>(&run.value))
    return AdminResult{FixOutcome::Unfinished{name + " timed out"}, timed_out->process};
  if (const auto* wait = std::get_if<ElevatedRun::WaitFailed>(&run.value))
    return AdminResult{
        FixOutcome::Unfinished{name + ": wait failed, error " + std::to_string(wait->error)},
        wait->process};
  const auto& not_started = std::get<ElevatedRun::NotStarted>(run.value);
  return result(failed(name + " could not start: error " + std::to_string(not_started.error)));
}

AdminResult run_admin_commands(const OsServices& os, std::string_view system_dir,
                               const std::vector<AdminCommand>& commands) {
  if (commands.empty())
    return result(failed("nothing that can be named alone"));
  for (const AdminCommand& command : commands) {
    const ElevatedRun run =
        os.elevation->run(text_path(join_windows_path(system_dir, command.tool)), command.arguments,
                          text_path(system_dir), kElevatedWaitMs);
    AdminResult outcome = elevated_outcome(command.tool, run);
    if (!std::holds_alternative<FixOutcome::Done>(outcome.outcome.value))
      return outcome;
  }
  return result(FixOutcome::Done{});
}

std::vector<ProgramRules> firewall_rules_by_program(const OsServices& os,
                                                    const std::vector<std::string>& programs) {
  const std::vector<std::string> texts =
      firewall_rule_texts(os).value_or(std::vector<std::string>{});
  std::vector<ProgramRules> out;
  for (const std::string& program : programs)
    out.emplace_back(program, core::game_firewall_rules(texts, program));
  return out;
}

std::vector<AdminCommand> admin_fix_commands(Fix fix, const std::vector<ProgramRules>& rules,
                                             std::string_view system_dir) {
  switch (fix) {
    case Fix::BattleyeService:
      return {{"sc.exe", "config BEService start= demand"}};
    case Fix::Firewall: {
      std::vector<AdminCommand> out;
      for (const auto& [program, program_rules] : rules) {
        for (const core::GameFirewallRule& rule : program_rules) {
          if (auto arguments = core::firewall_rule_command(rule))
            out.push_back({"netsh.exe", std::move(*arguments)});
        }
      }
      return out;
    }
    case Fix::Clock:
      return {{"cmd.exe", "/d /s /c \"\"" + join_windows_path(system_dir, "net.exe") +
                              "\" start w32time & \"" + join_windows_path(system_dir, "w32tm.exe") +
                              "\" /resync /force\"\""}};
    case Fix::PageFile:
      return {{"reg.exe",
               "add \"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory "
               "Management\" /v PagingFiles /t REG_MULTI_SZ /d \"?:\\pagefile.sys\" /f"}};
    default:
      return {};
  }
}

FixOutcome move_files_aside(const fs::path& game_dir) {
  auto entries = list_folder(game_dir);
  if (!entries) {
    if (entries.error().is_not_found())
      return FixOutcome::NoGame{};
    return failed(entries.error().text);
  }
  std::vector<const FolderEntry*> candidates;
  for (const FolderEntry& entry : *entries) {
    if (entry.info.kind != EntryKind::Folder && entry.info.kind != EntryKind::Link &&
        is_foreign_dll(entry.name))
      candidates.push_back(&entry);
  }
  if (candidates.empty())
    return FixOutcome::Nothing{};
  const fs::path target = game_dir / "_disabled_by_launcher";
  if (auto made = create_folders(target); !made)
    return failed("_disabled_by_launcher: " + made.error().text);
  // A link (on Windows a junction too) would take the files wherever it leads.
  const auto made = entry_info(target);
  if (!made || !*made || (*made)->kind != EntryKind::Folder)
    return failed("_disabled_by_launcher is a link");
  for (const FolderEntry* candidate : candidates) {
    fs::path destination = target / text_path(candidate->name);
    for (int n = 1;; ++n) {
      const auto taken = entry_info(destination);
      if (taken && !*taken)
        break;
      if (!taken)
        return failed(candidate->name + ": " + taken.error().text);
      destination = target / text_path(candidate->name + "." + std::to_string(n));
    }
    if (auto moved = move_entry(candidate->path, destination); !moved)
      return failed(candidate->name + ": " + moved.error().text);
  }
  return FixOutcome::Done{};
}

AdminResult apply_fix(const OsServices& os, Fix fix,
                      const std::optional<core::GameInstall>& install) {
  const auto system_dir = system_folder(os);
  if (!system_dir)
    return result(failed("no system folder"));
  const auto run_commands = [&](const std::vector<ProgramRules>& rules) {
    return run_admin_commands(os, *system_dir, admin_fix_commands(fix, rules, *system_dir));
  };
  switch (fix) {
    case Fix::BattleyeService:
      if (battleye_service_state(os) != core::BattlEyeServiceState::Disabled)
        return result(FixOutcome::Nothing{});
      return run_commands({});
    case Fix::Firewall: {
      if (!install)
        return result(FixOutcome::NoGame{});
      const auto rules = firewall_rules_by_program(os, game_program_paths(install->game_dir));
      if (std::ranges::all_of(rules, [](const ProgramRules& pair) { return pair.second.empty(); }))
        return result(FixOutcome::Nothing{});
      return run_commands(rules);
    }
    case Fix::Clock:
      return run_commands({});
    case Fix::PageFile:
      // Writing PagingFiles over a page file the user set up would drop their sizes and drives.
      if (page_file_state(os) != false)
        return result(FixOutcome::Nothing{});
      return run_commands({});
    case Fix::DnsCache: {
      auto code = run_system_tool(os, *system_dir, "ipconfig.exe", {"/flushdns"});
      if (!code)
        return result(failed(code.error()));
      if (*code != 0)
        return result(failed("ipconfig exit code " + std::to_string(*code)));
      return result(FixOutcome::Done{});
    }
    case Fix::ForeignDlls:
      if (!install)
        return result(FixOutcome::NoGame{});
      return result(move_files_aside(text_path(install->game_dir)));
    case Fix::StopGame: {
      auto code = run_system_tool(os, *system_dir, "taskkill.exe", {"/F", "/IM", "DayZ_x64.exe"});
      (void)run_system_tool(os, *system_dir, "taskkill.exe", {"/F", "/IM", "DayZ_BE.exe"});
      if (!code)
        return result(failed(code.error()));
      if (*code == 0)
        return result(FixOutcome::Done{});
      if (*code == 128)
        return result(FixOutcome::Nothing{});
      return result(failed("taskkill exit code " + std::to_string(*code)));
    }
    case Fix::DiskCleanup:
      return result(start_detached(os, *system_dir, join_windows_path(*system_dir, "cleanmgr.exe"),
                                   {}, "cleanmgr"));
    case Fix::ProtectionHistory:
    case Fix::RansomwareProtection: {
      const std::string explorer =
          join_windows_path(join_windows_path(*system_dir, ".."), "explorer.exe");
      const std::string page = fix == Fix::ProtectionHistory
                                   ? "windowsdefender://protectionhistory"
                                   : "windowsdefender://ransomwareprotection";
      return result(start_detached(os, *system_dir, explorer, {page}, "explorer"));
    }
  }
  return result(failed("unknown fix"));
}

std::vector<AdminCommand> route_change_commands(const core::RouteChange& change) {
  std::vector<AdminCommand> out;
  for (const std::vector<std::string>& args : core::bypass_route_commands(change)) {
    std::string line;
    for (const std::string& arg : args) {
      if (!line.empty())
        line += ' ';
      line += arg;
    }
    out.push_back({"netsh.exe", std::move(line)});
  }
  return out;
}

AdminResult run_route_changes(const OsServices& os, const core::RouteChange& change) {
  const auto system_dir = system_folder(os);
  if (!system_dir)
    return result(failed("no system folder"));
  const std::vector<AdminCommand> commands = route_change_commands(change);
  AdminResult last = result(failed("nothing that can be named alone"));
  for (const AdminCommand& command : commands) {
    const ElevatedRun run =
        os.elevation->run(text_path(join_windows_path(*system_dir, command.tool)),
                          command.arguments, text_path(*system_dir), kElevatedWaitMs);
    last = elevated_outcome(command.tool, run);
    if (std::holds_alternative<FixOutcome::Declined>(last.outcome.value))
      return last;
    // A delete still running would race the add; wait for its end before going on.
    if (&command != &commands.back())
      last.wait_until_ended();
  }
  return last;
}

std::optional<std::string> read_hosts_file(const OsServices& os) {
  auto bytes = read_file_limited(os.places->hosts_file(), kHostsReadLimit);
  if (!bytes || !*bytes)
    return std::nullopt;
  std::string text = std::move(**bytes);
  if (text.size() > kHostsReadLimit)
    text.resize(kHostsReadLimit);
  return core::utf8_lossy(text);
}

std::string canonical_address_text(const core::IpAddress& address) {
  if (const auto* v4 = std::get_if<core::Ipv4Address>(&address))
    return v4->to_string();
  return std::get<core::Ipv6Address>(address).to_string();
}

std::string relay_hosts_script(const std::optional<core::IpAddress>& address) {
  std::string names;
  std::string pattern_names;
  for (std::string_view host : core::kAntiCheatHosts) {
    if (!names.empty()) {
      names += ' ';
      pattern_names += '|';
    }
    names += host;
    pattern_names += regex_escaped_host(host);
  }
  const std::string pattern =
      "^\\s*\\S+(?:\\s+(?i:" + pattern_names + "))+\\s+# KOVRA-Launcher\\s*$";
  std::string addition;
  if (address)
    addition = "$l += '" + canonical_address_text(*address) + " " + names + " # KOVRA-Launcher'; ";
  // The new text goes to a temporary file that then replaces the hosts file in one step, the old
  // file kept as a backup; a failed replacement leaves the hosts file as it was.
  return "$ErrorActionPreference = 'Stop'; $p = Join-Path $env:SystemRoot "
         "'System32\\drivers\\etc\\hosts'; $tmp = $p + '.kovra.tmp'; try { $enc = New-Object "
         "System.Text.UTF8Encoding($false); $l = @(); $had = Test-Path -LiteralPath $p; if ($had) "
         "{ $sr = New-Object System.IO.StreamReader($p, [System.Text.Encoding]::UTF8, $true); try "
         "{ $txt = $sr.ReadToEnd(); $enc = $sr.CurrentEncoding } finally { $sr.Close() }; "
         "$trimmed = $txt.TrimEnd([char]13, [char]10); if ($trimmed.Length -gt 0) { $l = "
         "@($trimmed -split '\\r?\\n' | Where-Object { $_ -cnotmatch '" +
         pattern + "' }) } }; " + addition +
         "[System.IO.File]::WriteAllLines($tmp, [string[]]$l, $enc); if ($had) { "
         "[System.IO.File]::Replace($tmp, $p, $p + '.kovra.bak') } else { "
         "[System.IO.File]::Move($tmp, $p) }; & (Join-Path $env:SystemRoot "
         "'System32\\ipconfig.exe') /flushdns | Out-Null; exit 0 } catch { Remove-Item "
         "-LiteralPath $tmp -Force -ErrorAction SilentlyContinue; exit 1 }";
}

std::string encoded_powershell_arguments(std::string_view script) {
  std::string utf16;
  for (std::size_t at = 0; at < script.size();) {
    auto decoded = core::utf8_decode(script, at);
    const char32_t c = decoded ? decoded->code_point : U'\uFFFD';
    at += decoded ? decoded->length : 1;
    const auto put = [&](char16_t unit) {
      utf16 += static_cast<char>(unit & 0xFF);
      utf16 += static_cast<char>(unit >> 8);
    };
    if (c >= 0x10000) {
      put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
  return "-NoProfile -NonInteractive -WindowStyle Hidden -EncodedCommand " +
         core::encode_base64(utf16);
}

AdminResult set_battleye_relay_hosts(const OsServices& os,
                                     const std::optional<std::string>& address) {
  std::optional<core::IpAddress> parsed;
  if (address) {
    std::string_view text = *address;
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    text =
        first == std::string_view::npos ? std::string_view{} : text.substr(first, last - first + 1);
    parsed = core::parse_ip_address(text);
    if (!parsed)
      return result(failed("invalid relay IP"));
  }
  if (auto hosts = read_hosts_file(os)) {
    if (parsed && core::hosts_has_relay(*hosts, canonical_address_text(*parsed)))
      return result(FixOutcome::Nothing{});
    if (!parsed && !core::hosts_has_launcher_lines(*hosts))
      return result(FixOutcome::Nothing{});
  }
  const auto system_dir = system_folder(os);
  if (!system_dir)
    return result(failed("no system folder"));
  const ElevatedRun run = os.elevation->run(
      text_path(join_windows_path(*system_dir, "WindowsPowerShell\\v1.0\\powershell.exe")),
      encoded_powershell_arguments(relay_hosts_script(parsed)), text_path(*system_dir),
      kElevatedWaitMs);
  if (const auto* wait = std::get_if<ElevatedRun::WaitFailed>(&run.value))
    return AdminResult{
        FixOutcome::Unfinished{"powershell wait failed: " + std::to_string(wait->error)},
        wait->process};
  if (const auto* not_started = std::get_if<ElevatedRun::NotStarted>(&run.value))
    return result(failed("powershell could not start: " + std::to_string(not_started->error)));
  return elevated_outcome("powershell", run);
}

}  // namespace kovra::platform
