/*
 * Gathers facts about the machine, Steam and the game and builds the diagnostics report text from
 * them in a single pool job. The caller hands over what the job does not read itself: the version,
 * the snapshot and the words to hide. Facts that cannot be read become words in their rows, so one
 * unreadable fact does not stop the report.
 */
#include "runtime/ops/diagnostics_facts.h"

#include "core/diagnostics/report.h"
#include "core/json/log_form.h"
#include "platform/context/machine_handle.h"
#include "platform/context/steam_handle.h"
#include "platform/steam/game_install.h"
#include "platform/steam/steam_client.h"
#include "platform/storage/files.h"

#include <fmt/format.h>

namespace kovra::runtime {

using platform::PlatformContext;

// Servers without a password add nothing, and the sign-in key comes last. Three servers, two of
// them with passwords, and a key give three words.
std::vector<std::string> collect_hidden_words(const std::vector<core::Server>& servers,
                                              const std::optional<std::string>& sign_in_key) {
  std::vector<std::string> words;
  for (const auto& server : servers) {
    if (server.password) {
      words.push_back(*server.password);
    }
  }
  if (sign_in_key) {
    words.push_back(*sign_in_key);
  }
  return words;
}

FactRows gather_fact_rows(const PlatformContext& ctx) {
  FactRows rows;
  rows.emplace_back("log", platform::path_text(ctx.log_file_path()));

  // One listing serves both rows below, so they describe the same moment. If it fails, both say
  // "unknown", because "no" would claim that the program is not running.
  const auto running = platform::list_running_processes(ctx);
  const auto yes_no = [&](bool (*runs)(const std::vector<std::string>&)) -> std::string {
    if (!running) {
      return "unknown";
    }
    return runs(*running) ? "yes" : "no";
  };
  rows.emplace_back("steam running", yes_no(&platform::is_steam_process));
  rows.emplace_back("dayz running", yes_no(&platform::is_game_process));

  const auto steam_dir = platform::find_steam_dir(ctx);
  rows.emplace_back("steam", steam_dir ? platform::path_text(*steam_dir) : "not found");
  // Each level depends on the one above. Without a Steam folder the login and all "dayz" detail
  // rows are left out; with a folder but no install, "dayz" says "not found" and its details are
  // left out.
  if (steam_dir) {
    rows.emplace_back("steam login",
                      core::log_form(platform::steam_sign_in_state(ctx, *steam_dir)));
    const auto install = platform::find_game_install(*steam_dir);
    rows.emplace_back("dayz", install ? install->game_dir : "not found");
    if (install) {
      rows.emplace_back("dayz state",
                        fmt::format("{} (StateFlags {})", core::log_form(install->update_state),
                                    core::log_form(install->state_flags)));
      rows.emplace_back("dayz version", platform::read_game_version(*install).value_or("unknown"));
      // Three outcomes share this row: "yes", "no", or the error's own text when the check itself
      // failed.
      const auto battleye = platform::check_battleye_files(*install);
      rows.emplace_back("battleye files",
                        battleye ? (*battleye ? "yes" : "no") : battleye.error().describe());
    }
  }
  for (auto& row : platform::windows_version_text(ctx)) {
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string gather_diagnostics_job(const PlatformContext& ctx, const DiagnosticsHanded& handed) {
  core::DiagnosticsInput input;
  input.version = handed.version;
  input.facts = gather_fact_rows(ctx);
  input.snapshot = handed.snapshot;
  input.log_tail = ctx.read_log_tail();
  // The hidden words travel apart from the facts, as `secrets`, and are not applied to the rows or
  // the log tail here.
  input.secrets = handed.hidden_words;
  if (auto home = platform::user_profile_dir()) {
    input.home = platform::path_text(*home);
  }
  return core::build_diagnostics_report(input);
}

asio::awaitable<OpResult<std::string>> retry_gather_diagnostics(async::AsyncEnv env, ContextRef ctx,
                                                                DiagnosticsHanded handed) {
  // All the reads share this one row's policy. If the limit passes, the row's words "diagnostics
  // {}" become "diagnostics timed out".
  return run_site(env, sites::gather_diagnostics, std::move(ctx),
                  [handed = std::move(handed)](
                      const PlatformContext& c) -> std::expected<std::string, std::string> {
                    return gather_diagnostics_job(c, handed);
                  });
}

}  // namespace kovra::runtime
