#pragma once

// Decoding of the screen's named command arguments into typed values. A refusal is the text the
// command answers instead of running: "invalid args `{key}` for command `{command}`: {reason}".

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/json/json.h"

namespace kovra::core {

[[nodiscard]] inline std::string invalid_args_text(std::string_view key, std::string_view command,
                                                   std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// The reason given for a required argument that was not sent.
[[nodiscard]] inline std::string missing_arg_reason(std::string_view key,
                                                    std::string_view command) {
  return fmt::format("command {} missing required key {}", command, key);
}

// A required argument read as T (a string or the one-member object form for an enum).
template <class T>
[[nodiscard]] std::expected<T, std::string> decode_arg(const json::Value& args,
                                                       std::string_view command,
                                                       std::string_view key) {
  const json::Value* v = args.find(key);
  if (v == nullptr)
    return std::unexpected(invalid_args_text(key, command, missing_arg_reason(key, command)));
  auto decoded = json::from_value<T>(*v);
  if (!decoded)
    return std::unexpected(invalid_args_text(key, command, decoded.error().message));
  return std::move(*decoded);
}

// An argument that may be left out: missing, or null, gives none.
template <class T>
[[nodiscard]] std::expected<std::optional<T>, std::string> decode_optional_arg(
    const json::Value& args, std::string_view command, std::string_view key) {
  const json::Value* v = args.find(key);
  if (v == nullptr || v->is_null())
    return std::optional<T>();
  auto decoded = decode_arg<T>(args, command, key);
  if (!decoded)
    return std::unexpected(std::move(decoded.error()));
  return std::optional<T>(std::move(*decoded));
}

}  // namespace kovra::core
