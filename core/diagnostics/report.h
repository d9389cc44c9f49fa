#pragma once

// The diagnostics report that the user copies and sends to the community's support, and the
// redaction every report passes before it leaves the launcher.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/snapshot/snapshot.h"

namespace kovra::core {

struct DiagnosticsInput {
  std::string version;
  std::vector<std::pair<std::string, std::string>> facts;  // (label, value), in order
  Snapshot snapshot;                                       // taken when the command began
  std::string log_tail;                                    // the end of the log
  // Texts to hide: the stored sign-in key, then every server password of the server list.
  std::vector<std::string> secrets;
  // The Steam account names used to sign in to Steam, hidden like the secrets.
  std::vector<std::string> steam_login_names;
  std::optional<std::string> home;  // the user's home folder
};

// The report holds: the launcher's version; the facts gathered about Steam, the game and Windows;
// whether a Steam account, played time and staff rights are shown and how many news posts; the
// last checkup's findings and query statistics; the last game link; the last launch problem; the
// whole snapshot as indented JSON; the end of the log. It holds no sign-in key and no launch
// arguments of its own, and the whole text goes through redact_text, so that secrets, login
// names, the home folder, user names in paths, password arguments and e-mail addresses that
// reach it through the snapshot, the facts or the log are hidden too.
[[nodiscard]] std::string build_diagnostics_report(const DiagnosticsInput& input);

// Hides, in this order: each secret (longest first; one of up to 3 characters only where no
// letter or digit touches it) as "***"; the home folder (without trailing slashes, when at least
// 2 bytes) as "~"; the user name after a "Users" or "home" folder of any other path as "***";
// the value after every "-password=" up to white space or a double quote as "***"; every e-mail
// address as "***".
[[nodiscard]] std::string redact_text(std::string_view text, std::span<const std::string> secrets,
                                      const std::optional<std::string>& home);

}  // namespace kovra::core
