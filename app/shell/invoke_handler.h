#pragma once

// The page's messages to the launcher, the same on both systems: a command or a window operation
// as one JSON object in a text, answered with one reply text. WebKit hands each reply back to the
// message it answers; WebView2 has one channel each way, so a message may carry a numeric "id"
// that its reply repeats.
//
//   command            {"cmd": NAME, "args": ANY, "id": N}  ("args" absent: {})
//                      {"cmd": NAME, "bytes": true, "id": N} (arguments posted as raw bytes)
//   window operation   {"op": NAME, "arg": ANY, "id": N}
//   reply              {"id": N, "ok": true, "value": ANY} or {"id": N, "ok": false, "error": ANY}
//
// "id" is left out of a reply to a message without one.

#include "app/shell/launcher_hooks.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::app {

// The window's refusals of a message from anywhere but the launcher's page.
inline constexpr std::string_view kCommandsFromPageOnly =
    "commands are taken from the launcher's page only";
inline constexpr std::string_view kWindowOperationsFromPageOnly =
    "window operations are taken from the launcher's page only";

// The "id" of a message as JSON text, when it is a number; none for any other message.
[[nodiscard]] std::optional<std::string> message_id(std::string_view message);

// A reply: `json` is the answer's value (ok) or error (not ok) as JSON text.
[[nodiscard]] std::string reply_text(const std::optional<std::string>& id, bool ok,
                                     std::string_view json);

// The refusal of `message` with `text` as its error, carrying the message's id.
[[nodiscard]] std::string refusal_reply(std::string_view message, std::string_view text);

enum class PageMessageKind : std::uint8_t { Command, WindowOperation };

// A message with an "op" is a window operation; any other goes to invoke_handler, which refuses
// what is no command.
[[nodiscard]] PageMessageKind page_message_kind(std::string_view message);

using ReplySink = std::function<void(std::string reply)>;

// Decodes a command message and hands the command to `hooks` (none: the launcher is not ready
// yet). `reply` receives exactly one reply text: at once for a message that is no command, else
// when the launcher answers, which may be later and on another thread. A launcher that drops the
// call unanswered is replied to with kUnansweredText. The sender is the window's to check first.
void invoke_handler(LauncherHooks* hooks, std::string_view message, ReplySink reply);

}  // namespace kovra::app
