#include "app/commands/command_args.h"

#include "core/json/json.h"
#include "core/records/command_args.h"
#include "core/records/settings_json.h"
#include "core/snapshot/checkup_json.h"

#include <fmt/format.h>

namespace kovra::app {

namespace {

// Each decoder appends the value or gives the refusal (a value returned through std::expected of
// the variant trips g++ 12's uninitialised-use warning).
template <class T>
std::optional<std::string> push_required(std::vector<ArgValue>& out, const core::json::Value& args,
                                         std::string_view command, std::string_view key) {
  auto decoded = core::decode_arg<T>(args, command, key);
  if (!decoded)
    return std::move(decoded.error());
  out.emplace_back(std::in_place_type<T>, std::move(*decoded));
  return std::nullopt;
}

template <class T>
std::optional<std::string> push_optional(std::vector<ArgValue>& out, const core::json::Value& args,
                                         std::string_view command, std::string_view key) {
  auto decoded = core::decode_optional_arg<T>(args, command, key);
  if (!decoded)
    return std::move(decoded.error());
  out.emplace_back(std::in_place_type<std::optional<T>>, std::move(*decoded));
  return std::nullopt;
}

std::optional<std::string> push_decoded(std::vector<ArgValue>& out, const core::json::Value& args,
                                        std::string_view command, const ArgSpec& spec) {
  switch (spec.kind) {
    case ArgKind::Text:
      return push_required<std::string>(out, args, command, spec.key);
    case ArgKind::OptionalText:
      return push_optional<std::string>(out, args, command, spec.key);
    case ArgKind::Boolean:
      return push_required<bool>(out, args, command, spec.key);
    case ArgKind::TextList:
      return push_required<std::vector<std::string>>(out, args, command, spec.key);
    case ArgKind::Language:
      return push_required<core::Language>(out, args, command, spec.key);
    case ArgKind::OptionalLanguage:
      return push_optional<core::Language>(out, args, command, spec.key);
    case ArgKind::Fix:
      return push_required<core::Fix>(out, args, command, spec.key);
    case ArgKind::Discord:
      return push_required<core::Discord>(out, args, command, spec.key);
    case ArgKind::Number16:
      return push_required<std::uint16_t>(out, args, command, spec.key);
    case ArgKind::VolumeMap:
      return push_required<VolumeMap>(out, args, command, spec.key);
  }
  return core::invalid_args_text(spec.key, command, "unknown argument kind");
}

}  // namespace

std::string bytes_payload_text(std::string_view command, std::string_view key) {
  return core::invalid_args_text(
      key, command,
      fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                  command, key));
}

std::expected<DecodedArgs, std::string> decode_command_args(std::string_view command,
                                                            std::span<const ArgSpec> specs,
                                                            const CommandArgs& args) {
  if (std::holds_alternative<BytesPayload>(args)) {
    if (specs.empty())
      return DecodedArgs();
    return std::unexpected(bytes_payload_text(command, specs.front().key));
  }
  const auto& object = std::get<core::json::Value>(args);
  std::vector<ArgValue> values;
  values.reserve(specs.size());
  for (const ArgSpec& spec : specs) {
    if (auto refusal = push_decoded(values, object, command, spec))
      return std::unexpected(std::move(*refusal));
  }
  return DecodedArgs(std::move(values));
}

}  // namespace kovra::app
