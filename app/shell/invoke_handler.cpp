#include "app/shell/invoke_handler.h"

#include "app/commands/command_call.h"
#include "core/json/json.h"
#include "core/json/writer.h"

#include <fmt/format.h>

#include <utility>

namespace kovra::app {

namespace {

std::optional<core::json::Object> message_object(std::string_view message) {
  auto parsed = core::json::parse(message);
  if (!parsed)
    return std::nullopt;
  auto* object = parsed->get_if<core::json::Object>();
  if (!object)
    return std::nullopt;
  return std::move(*object);
}

std::optional<std::string> id_of(const std::optional<core::json::Object>& object) {
  if (!object)
    return std::nullopt;
  const auto it = object->find("id");
  if (it == object->end())
    return std::nullopt;
  const auto& storage = it->second.storage();
  if (!std::holds_alternative<std::uint64_t>(storage) &&
      !std::holds_alternative<std::int64_t>(storage) && !std::holds_alternative<double>(storage))
    return std::nullopt;
  return core::json::to_text(it->second, core::json::Layout::Compact);
}

std::string quoted(std::string_view text) {
  std::string out;
  core::json::append_json_string(out, text);
  return out;
}

}  // namespace

std::optional<std::string> message_id(std::string_view message) {
  return id_of(message_object(message));
}

std::string reply_text(const std::optional<std::string>& id, bool ok, std::string_view json) {
  return fmt::format("{{{}\"ok\":{},\"{}\":{}}}", id ? fmt::format("\"id\":{},", *id) : "",
                     ok ? "true" : "false", ok ? "value" : "error", json);
}

std::string refusal_reply(std::string_view message, std::string_view text) {
  return reply_text(message_id(message), false, quoted(text));
}

PageMessageKind page_message_kind(std::string_view message) {
  const auto object = message_object(message);
  return object && object->contains("op") ? PageMessageKind::WindowOperation
                                          : PageMessageKind::Command;
}

void invoke_handler(LauncherHooks* hooks, std::string_view message, ReplySink reply) {
  auto object = message_object(message);
  auto id = id_of(object);
  const auto refuse = [&](std::string_view text) { reply(reply_text(id, false, quoted(text))); };
  const auto name = object ? object->find("cmd") : core::json::Object::iterator{};
  if (!object || name == object->end() || !name->second.get_if<std::string>())
    return refuse("a command is an object with a name");
  // Arguments that are not an object are handed on as they came: they carry no keys.
  CommandArgs args = core::json::Value(core::json::Object{});
  if (const auto bytes = object->find("bytes");
      bytes != object->end() && bytes->second == core::json::Value(true))
    args = BytesPayload{};
  else if (auto it = object->find("args"); it != object->end())
    args = std::move(it->second);
  if (!hooks)
    return refuse("the launcher is not ready");
  // One answer whatever the launcher does: a second is dropped, none at all becomes a refusal.
  hooks->invoke(*name->second.get_if<std::string>(), std::move(args),
                Responder([reply = std::move(reply), id = std::move(id)](CommandAnswer answer) {
                  reply(reply_text(id, answer.ok, answer.json));
                }));
}

}  // namespace kovra::app
