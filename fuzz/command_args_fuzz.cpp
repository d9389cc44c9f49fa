// Feeds arbitrary bytes, read as a command's arguments, to the decoders of the screen's command
// arguments: the interface language (required and optional), the community-chat link, the fix
// asked for, and the generic decoder with the plain types commands take. Whatever the arguments, a
// decoder gives the value or the one refusal text that names the argument and the command; a
// missing argument is refused with the missing-argument reason, and an optional one that is
// missing or null is absent. A decoded value, written back as the argument, decodes the same.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "core/records/command_args.h"
#include "core/records/settings.h"
#include "core/records/settings_json.h"
#include "core/snapshot/checkup.h"
#include "core/snapshot/checkup_json.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace core = kovra::core;
namespace json = core::json;
using kovra::fuzz::check;

// The arguments object holding `value` alone under `key`.
json::Value args_with(std::string_view key, json::Value value) {
  json::Object o;
  o.emplace(std::string(key), std::move(value));
  return json::Value(std::move(o));
}

// Checks one decoder's answer for `key` of `command`, and that a value it gives decodes again from
// its own JSON form.
template <class T, class Decode>
void check_decoded(const json::Value& args, std::string_view command, std::string_view key,
                   const std::expected<T, std::string>& decoded, Decode decode) {
  const json::Value* arg = args.find(key);
  if (decoded) {
    check(arg != nullptr);
    const auto again = decode(args_with(key, json::to_value(*decoded)));
    check(again.has_value() && *again == *decoded);
    return;
  }
  const std::string prefix = core::invalid_args_text(key, command, "");
  check(decoded.error().starts_with(prefix));
  if (arg == nullptr)
    check(decoded.error() ==
          core::invalid_args_text(key, command, core::missing_arg_reason(key, command)));
}

// The command named by the generic decoder's refusals.
constexpr std::string_view kCommand = "fuzz";

template <class T>
void check_generic(const json::Value& args, std::string_view key) {
  const auto decode = [key](const json::Value& a) { return core::decode_arg<T>(a, kCommand, key); };
  const auto required = decode(args);
  check_decoded<T>(args, kCommand, key, required, decode);

  const auto optional = core::decode_optional_arg<T>(args, kCommand, key);
  const json::Value* arg = args.find(key);
  if (arg == nullptr || arg->is_null()) {
    check(optional.has_value() && !optional->has_value());
  } else if (required) {
    check(optional.has_value() && *optional == *required);
  } else {
    check(!optional.has_value() && optional.error() == required.error());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = json::parse(text);
  if (!parsed)
    return 0;
  const json::Value& args = *parsed;

  for (std::string_view command : {"open_news", "sign_in", "set_tray_language"}) {
    const auto decode = [command](const json::Value& a) {
      return core::parse_language_arg(a, command);
    };
    check_decoded<core::Language>(args, command, "language", decode(args), decode);
  }
  const auto optional_language = core::parse_optional_language_arg(args, "set_language");
  const json::Value* language = args.find("language");
  if (language == nullptr || language->is_null()) {
    check(optional_language.has_value() && !optional_language->has_value());
  } else {
    const auto required = core::parse_language_arg(args, "set_language");
    check(optional_language.has_value() == required.has_value());
    if (required)
      check(**optional_language == *required);
  }
  check_decoded<core::Discord>(args, "open_community", "place", core::decode_discord_arg(args),
                               core::decode_discord_arg);
  check_decoded<core::Fix>(args, "fix_as_admin", "fix", core::parse_fix_arg(args),
                           core::parse_fix_arg);

  check_generic<std::string>(args, "id");
  check_generic<bool>(args, "on");
  check_generic<std::uint16_t>(args, "port");
  check_generic<std::uint64_t>(args, "revision");
  return 0;
}
