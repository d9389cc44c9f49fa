#pragma once

// Changes to the computer: the checkup's ten fixes, the VPN-bypass host routes and the anti-cheat
// relay lines of the hosts file. Those that need administrator rights start a system tool through
// the elevation prompt and wait 60 s for it. Every result is an `AdminOutcome`; when the elevated
// process was started but its end not seen, the result also hands back the process, so that the
// caller's "one administrator action at a time" flag can be cleared only once it really ends.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/ip_address.h"
#include "core/network/firewall.h"
#include "core/snapshot/checkup.h"
#include "core/snapshot/internal_states.h"
#include "platform/os/os_services.h"

namespace kovra::platform {

using FixOutcome = core::AdminOutcome;

struct AdminResult {
  FixOutcome outcome;
  std::shared_ptr<ElevatedProcess> still_running;  // set when the outcome is Unfinished

  // Blocks until the elevated process that outlived the wait has ended; returns at once otherwise.
  void wait_until_ended() const;
};

inline constexpr std::uint32_t kElevatedWaitMs = 60000;

// A program in the system folder with its whole argument line.
struct AdminCommand {
  std::string tool;
  std::string arguments;

  friend bool operator==(const AdminCommand&, const AdminCommand&) = default;
};

[[nodiscard]] std::optional<std::string> system_folder(const OsServices& os);

// The outcome of one elevated run of `tool`; Exited 0 is Done.
[[nodiscard]] AdminResult elevated_outcome(std::string_view tool, const ElevatedRun& run);

// Runs the commands one by one, each elevated from the system folder; the first that does not exit
// with 0 ends the run with its outcome.
[[nodiscard]] AdminResult run_admin_commands(const OsServices& os, std::string_view system_dir,
                                             const std::vector<AdminCommand>& commands);

// ---- fixes --------------------------------------------------------------------------------------

using ProgramRules = std::pair<std::string, std::vector<core::GameFirewallRule>>;

[[nodiscard]] std::vector<ProgramRules> firewall_rules_by_program(
    const OsServices& os, const std::vector<std::string>& programs);
[[nodiscard]] std::vector<AdminCommand> admin_fix_commands(core::Fix fix,
                                                           const std::vector<ProgramRules>& rules,
                                                           std::string_view system_dir);
// Moves the foreign graphics DLLs of the game folder into "_disabled_by_launcher".
[[nodiscard]] FixOutcome move_files_aside(const std::filesystem::path& game_dir);
[[nodiscard]] AdminResult apply_fix(const OsServices& os, core::Fix fix,
                                    const std::optional<core::GameInstall>& install);

// ---- VPN-bypass routes --------------------------------------------------------------------------

// One netsh run per route command, built from the change's typed values only.
[[nodiscard]] std::vector<AdminCommand> route_change_commands(const core::RouteChange& change);
// A replacement deletes the old route, then adds the new one even when the delete failed; the
// add's result is the outcome. A declined prompt ends it.
[[nodiscard]] AdminResult run_route_changes(const OsServices& os, const core::RouteChange& change);

// ---- hosts file and the anti-cheat relay --------------------------------------------------------

// The relay the launcher points the anti-cheat hosts at; configuration of this build.
inline constexpr std::string_view kBattleyeRelayAddress = "203.0.113.80";

// The first MiB of the hosts file as UTF-8 (invalid bytes replaced); none when it cannot be read.
[[nodiscard]] std::optional<std::string> read_hosts_file(const OsServices& os);

// The address in its canonical text: dotted decimal, or IPv6's shortest form.
[[nodiscard]] std::string canonical_address_text(const core::IpAddress& address);

// The elevated script that removes the launcher's relay lines and, given an address, adds one.
[[nodiscard]] std::string relay_hosts_script(const std::optional<core::IpAddress>& address);
// PowerShell's arguments for a script: hidden, no profile, the script encoded as UTF-16LE base64.
[[nodiscard]] std::string encoded_powershell_arguments(std::string_view script);

// Present: point the anti-cheat hosts at the relay; absent: take the lines away.
[[nodiscard]] AdminResult set_battleye_relay_hosts(const OsServices& os,
                                                   const std::optional<std::string>& address);

}  // namespace kovra::platform
