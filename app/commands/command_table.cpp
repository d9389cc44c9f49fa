#include "app/commands/command_table.h"

#include "app/commands/shell_commands.h"
#include "app/commands/voice_native.h"
#include "core/encoding/debug_text.h"
#include "core/encoding/utf8.h"
#include "core/json/value.h"
#include "runtime/actions/battleye_relay.h"
#include "runtime/actions/command_frame.h"
#include "runtime/actions/fix_commands.h"
#include "runtime/actions/link_commands.h"
#include "runtime/actions/mod_files_commands.h"
#include "runtime/actions/mods_download.h"
#include "runtime/actions/news_commands.h"
#include "runtime/actions/server_choice.h"
#include "runtime/actions/settings_commands.h"
#include "runtime/actions/sign_in_commands.h"
#include "runtime/actions/steam_commands.h"
#include "runtime/actions/update_commands.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/launch/vpn_bypass_setting.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace kovra::app {

namespace {

// The most of an unknown command's name that its refusal shows.
constexpr std::size_t kShownNameCharacters = 64;

using core::json::Value;
using runtime::ActionResult;

CommandAnswer null_answer() {
  return resolved(Value(nullptr));
}

// A coordinator action's answer: null, or its problem's object.
asio::awaitable<CommandAnswer> action(asio::awaitable<ActionResult> running) {
  const ActionResult result = co_await std::move(running);
  if (!result)
    co_return refused(core::problem_to_value(result.error()));
  co_return null_answer();
}

// A sign-in's answer: null when a browser opened, else the address for the player to open by
// hand; or its problem's object.
asio::awaitable<CommandAnswer> sign_in_answer(asio::awaitable<runtime::SignInAnswer> running) {
  const runtime::SignInAnswer result = co_await std::move(running);
  if (!result)
    co_return refused(core::problem_to_value(result.error()));
  if (*result)
    co_return resolved(Value(**result));
  co_return null_answer();
}

asio::awaitable<CommandAnswer> answer_now(CommandAnswer answer) {
  co_return answer;
}

CommandSpec inline_command(std::string_view name, std::uint8_t supplied, std::vector<ArgSpec> args,
                           InlineBody body) {
  return {name, Runs::Inline, supplied, std::move(args), std::move(body), {}, {}};
}

CommandSpec task(std::string_view name, std::uint8_t supplied, std::vector<ArgSpec> args,
                 TaskBody body) {
  return {name, Runs::Task, supplied, std::move(args), {}, std::move(body), {}};
}

// A coordinator action without arguments.
template <class Body>
CommandSpec coordinator_action(std::string_view name, Body body) {
  return task(name, kCoordinator, {},
              [body](ShellValues v, DecodedArgs) { return action(body(std::move(v.c))); });
}

// A coordinator action with one argument of type T.
template <class T, class Body>
CommandSpec coordinator_action(std::string_view name, ArgSpec arg, Body body) {
  return task(name, kCoordinator, {arg}, [body](ShellValues v, DecodedArgs a) {
    return action(body(std::move(v.c), a.get<T>(0)));
  });
}

// Calls of the command take effect in the order they were made, in the line of the record it
// changes. Each setting command sets its own part of a stored record (a setting, or the relay's
// lines in the hosts file) to its argument, applied to the record as it then is: calls of two such
// commands commute, and only two calls of one command can undo each other when their tasks run out
// of order. So each of them has a line of its own, and a call waits for the earlier calls of its
// command alone.
CommandSpec in_call_order(CommandSpec spec) {
  spec.call_line = spec.name;
  return spec;
}

// Signing in and out both change the sign-in key and its attempt: a sign-in sent right after a
// sign-out must find the key gone, and a sign-out sent after a sign-in must stop that attempt.
constexpr std::string_view kSignInLine = "sign-in key";

CommandSpec in_line(std::string_view line, CommandSpec spec) {
  spec.call_line = line;
  return spec;
}

// A voice command that answers `answer` whatever its arguments.
CommandSpec voice_stub(std::string_view name, std::uint8_t supplied, std::vector<ArgSpec> args,
                       CommandAnswer answer) {
  return task(name, supplied, std::move(args),
              [answer](ShellValues, DecodedArgs) { return answer_now(answer); });
}

CommandTable build_launcher_commands() {
  using K = ArgKind;
  const CommandAnswer voice_refused = refused_text(kNativeVoiceUnavailable);
  CommandTable t;

  // The shell's own commands.
  t.push_back(inline_command(
      "get_snapshot", kCoordinator, {},
      [](const ShellValues& v, const DecodedArgs&) { return get_snapshot_answer(*v.c); }));
  t.push_back(
      inline_command("refresh", kCoordinator, {}, [](const ShellValues& v, const DecodedArgs&) {
        refresh_loops(*v.c);
        return null_answer();
      }));
  t.push_back(inline_command("refresh_news", kCoordinator, {{"force", K::Boolean}},
                             [](const ShellValues& v, const DecodedArgs& a) {
                               runtime::request_news_refresh(v.c, a.get<bool>(0));
                               return null_answer();
                             }));
  // The page's probe report is taken and dropped: nothing is logged or kept.
  t.push_back(inline_command("probe", kNone, {{"report", K::Text}},
                             [](const ShellValues&, const DecodedArgs&) { return null_answer(); }));
  t.push_back(inline_command("set_tray_language", kApp, {{"language", K::Language}},
                             [](const ShellValues& v, const DecodedArgs& a) {
                               if (v.app)
                                 v.app->set_tray_language(a.get<core::Language>(0));
                               return null_answer();
                             }));
  t.push_back(inline_command(
      "voice_native_supported", kNone, {},
      [](const ShellValues&, const DecodedArgs&) { return resolved(Value(false)); }));
  t.push_back(task("launch", kCoordinator, {},
                   [](ShellValues v, DecodedArgs) { return launch_command(std::move(v.c)); }));
  t.push_back(task("get_diagnostics", kCoordinator, {}, [](ShellValues v, DecodedArgs) {
    return get_diagnostics_command(std::move(v.c));
  }));

  // The coordinator's actions.
  t.push_back(in_call_order(
      coordinator_action<std::string>("select_server", {"id", K::Text}, runtime::select_server)));
  t.push_back(in_call_order(coordinator_action<std::optional<std::string>>(
      "set_profile_name", {"name", K::OptionalText}, runtime::set_profile_name)));
  t.push_back(in_call_order(coordinator_action<std::optional<core::Language>>(
      "set_language", {"language", K::OptionalLanguage}, runtime::set_language)));
  t.push_back(coordinator_action("start_steam", runtime::start_steam));
  t.push_back(coordinator_action("restart_steam", runtime::restart_steam));
  t.push_back(coordinator_action("decline_steam_restart", runtime::decline_steam_restart));
  t.push_back(in_call_order(coordinator_action<bool>("set_auto_restart_steam", {"on", K::Boolean},
                                                     runtime::set_auto_restart_steam)));
  t.push_back(in_call_order(coordinator_action<bool>("set_auto_download_mods", {"on", K::Boolean},
                                                     runtime::set_auto_download_mods)));
  t.push_back(coordinator_action("download_mods", runtime::download_mods));
  t.push_back(
      coordinator_action<std::string>("open_workshop", {"modId", K::Text}, runtime::open_workshop));
  t.push_back(coordinator_action<std::string>("check_mod_files", {"modId", K::Text},
                                              runtime::check_mod_files));
  t.push_back(coordinator_action("check_connection", runtime::check_connection));
  t.push_back(
      coordinator_action<core::Fix>("fix_as_admin", {"fix", K::Fix}, runtime::fix_as_admin));
  t.push_back(coordinator_action<std::string>("redownload_mod", {"modId", K::Text},
                                              runtime::redownload_mod));
  t.push_back(coordinator_action("open_config", runtime::open_config));
  t.push_back(coordinator_action<core::Discord>("open_community", {"place", K::Discord},
                                                runtime::open_community));
  t.push_back(coordinator_action("validate_game", runtime::validate_game));
  t.push_back(coordinator_action("open_downloads", runtime::open_downloads));
  t.push_back(coordinator_action("open_log", runtime::open_log));
  t.push_back(coordinator_action("install_update", runtime::install_update));
  t.push_back(coordinator_action("check_update", runtime::check_update));
  t.push_back(in_call_order(
      coordinator_action<bool>("set_auto_update", {"on", K::Boolean}, runtime::set_auto_update)));
  t.push_back(in_call_order(
      coordinator_action<bool>("set_ru_relay", {"on", K::Boolean}, runtime::set_ru_relay)));
  t.push_back(in_call_order(
      coordinator_action<bool>("set_vpn_bypass", {"on", K::Boolean}, runtime::set_vpn_bypass)));
  t.push_back(in_call_order(coordinator_action<bool>("set_battleye_relay", {"on", K::Boolean},
                                                     runtime::set_battleye_relay)));
  t.push_back(coordinator_action<std::vector<std::string>>("mark_news_read", {"ids", K::TextList},
                                                           runtime::mark_news_read));
  t.push_back(task("open_news", kCoordinator, {{"id", K::Text}, {"language", K::Language}},
                   [](ShellValues v, DecodedArgs a) {
                     return action(runtime::open_news(std::move(v.c), a.get<std::string>(0),
                                                      a.get<core::Language>(1)));
                   }));
  t.push_back(in_line(
      kSignInLine,
      task("sign_in", kCoordinator, {{"language", K::Language}}, [](ShellValues v, DecodedArgs a) {
        return sign_in_answer(runtime::sign_in(std::move(v.c), a.get<core::Language>(0)));
      })));
  t.push_back(in_line(kSignInLine, coordinator_action("sign_out", runtime::sign_out)));

  // The native voice commands.
  const auto state = kVoiceState;
  const auto state_app = static_cast<std::uint8_t>(kVoiceState | kApp);
  t.push_back(voice_stub("voice_native_connect", state_app,
                         {{"url", K::Text},
                          {"token", K::Text},
                          {"muted", K::Boolean},
                          {"deafened", K::Boolean},
                          {"inputDevice", K::Text},
                          {"outputDevice", K::Text},
                          {"volumes", K::VolumeMap}},
                         voice_refused));
  t.push_back(voice_stub("voice_native_disconnect", state, {}, null_answer()));
  t.push_back(
      voice_stub("voice_native_set_mute", state_app, {{"muted", K::Boolean}}, null_answer()));
  t.push_back(
      voice_stub("voice_native_set_deafen", state_app, {{"deafened", K::Boolean}}, null_answer()));
  t.push_back(voice_stub("voice_native_set_volume", state,
                         {{"identity", K::Text}, {"pct", K::Number16}}, null_answer()));
  t.push_back(
      voice_stub("voice_native_set_input_device", state, {{"deviceName", K::Text}}, null_answer()));
  t.push_back(voice_stub("voice_native_set_output_device", state, {{"deviceName", K::Text}},
                         null_answer()));
  t.push_back(voice_stub("voice_native_list_devices", state, {}, voice_native_devices_answer()));
  t.push_back(voice_stub("voice_native_mic_test_start", state_app, {{"deviceName", K::Text}},
                         voice_refused));
  t.push_back(voice_stub("voice_native_mic_test_stop", state, {}, null_answer()));
  return t;
}

// A command that reads launcher state before setup registered the coordinator (cannot happen
// once the page is loaded, which follows setup).
std::optional<std::string> missing_coordinator(const CommandSpec& spec, const ShellValues& v) {
  if ((spec.supplied & kCoordinator) == 0 || v.c)
    return std::nullopt;
  return fmt::format("invalid args `c` for command `{}`: the launcher is not ready", spec.name);
}

// A command's faults go to the launcher's log; before setup registered the coordinator there is
// none, and they go to standard error.
runtime::async::FaultLog command_fault_log(const ShellValues& values) {
  if (!values.c)
    return {};
  return runtime::fault_log(*values.c);
}

std::string command_task_name(std::string_view name) {
  return fmt::format("command {}", name);
}

// The task of one call: waits for its turn among the earlier calls of its line when it has a
// place, decodes, runs the body to its end and answers; its place goes with it. A body that throws
// leaves the responder unanswered, and the responder then answers for it as it goes.
asio::awaitable<void> run_task(std::string_view name, std::vector<ArgSpec> specs, TaskBody body,
                               ShellValues values, CommandArgs args, Responder responder,
                               runtime::async::CallLine::Place place) {
  auto waiting = place.turn();
  const bool turn = co_await std::move(waiting);
  if (!turn) {
    co_return;
  }
  auto decoded = decode_command_args(name, specs, args);
  if (!decoded) {
    responder.answer(refused_text(decoded.error()));
    co_return;
  }
  auto running = body(std::move(values), std::move(*decoded));
  CommandAnswer answer = co_await std::move(running);
  responder.answer(std::move(answer));
}

}  // namespace

const CommandTable& launcher_commands() {
  static const CommandTable table = build_launcher_commands();
  return table;
}

std::string not_found_text(std::string_view name) {
  // Whatever the page sent, the refusal stays short and UTF-8: a name that is long or does not show
  // as itself is cut and quoted, and only a plain name stands as it came.
  std::size_t end = 0;
  for (std::size_t shown = 0; end < name.size() && shown < kShownNameCharacters; ++shown) {
    end += core::utf8_step(name, end).length;
  }
  const std::string_view kept = name.substr(0, end);
  const bool cut = end < name.size();
  const std::string quoted = core::debug_quoted(kept);
  // The quoting adds one character for each quote mark and backslash, and more for anything that
  // does not show as itself.
  const auto marks =
      static_cast<std::size_t>(std::ranges::count(kept, '"') + std::ranges::count(kept, '\\'));
  if (!cut && quoted.size() == kept.size() + 2 + marks) {
    return fmt::format("Command {} not found", name);
  }
  return fmt::format("Command {}{} not found", quoted, cut ? "\u2026" : "");
}

Dispatched dispatch(const CommandTable& table, const ShellValues& values, std::string_view name,
                    CommandArgs args, Responder& responder) {
  const CommandSpec* spec = nullptr;
  for (const CommandSpec& candidate : table) {
    if (candidate.name == name) {
      spec = &candidate;
      break;
    }
  }
  if (!spec)
    return Dispatched::NotFound;
  if (auto missing = missing_coordinator(*spec, values)) {
    responder.answer(refused_text(*missing));
    return Dispatched::Handled;
  }
  if (spec->runs == Runs::Inline) {
    auto decoded = decode_command_args(spec->name, spec->args, args);
    if (!decoded) {
      responder.answer(refused_text(decoded.error()));
      return Dispatched::Handled;
    }
    // Runs on the window's thread: a fault must not end the window, and the call is still answered.
    try {
      responder.answer(spec->inline_body(values, *decoded));
    } catch (...) {
      runtime::async::log_fault(command_fault_log(values), command_task_name(spec->name),
                                std::current_exception());
      Responder dropped = std::move(responder);
    }
    return Dispatched::Handled;
  }
  // The place is taken here, in the order of the calls; the tasks may start in another.
  runtime::async::CallLine::Place place;
  if (!spec->call_line.empty() && values.c) {
    place = values.c->command_calls.join(spec->call_line);
  }
  runtime::async::spawn(values.tasks,
                        run_task(spec->name, spec->args, spec->task_body, values, std::move(args),
                                 std::move(responder), std::move(place)),
                        command_task_name(spec->name), command_fault_log(values));
  return Dispatched::Handled;
}

void invoke_command(const CommandTable& table, const ShellValues& values, std::string_view name,
                    CommandArgs args, Responder responder) {
  if (dispatch(table, values, name, std::move(args), responder) == Dispatched::NotFound)
    responder.answer(refused_text(not_found_text(name)));
}

}  // namespace kovra::app
