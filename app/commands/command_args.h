#pragma once

// The kinds of argument the page's commands take, and their decoding from a call's arguments in
// the order a command lists them. A refusal is the text the call answers instead of running.

#include "app/commands/command_call.h"
#include "core/records/settings.h"
#include "core/snapshot/checkup.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kovra::app {

enum class ArgKind : std::uint8_t {
  Text,
  OptionalText,  // null or a missing key: none
  Boolean,
  TextList,
  Language,
  OptionalLanguage,
  Fix,
  Discord,
  Number16,   // an integer from 0 to 65535
  VolumeMap,  // participant identity to a 16-bit volume
};

struct ArgSpec {
  std::string_view key;
  ArgKind kind = ArgKind::Text;
};

using VolumeMap = std::map<std::string, std::uint16_t>;
using ArgValue =
    std::variant<std::string, std::optional<std::string>, bool, std::vector<std::string>,
                 core::Language, std::optional<core::Language>, core::Fix, core::Discord,
                 std::uint16_t, VolumeMap>;

// The decoded arguments, in the order of the command's list.
class DecodedArgs {
 public:
  DecodedArgs() = default;
  explicit DecodedArgs(std::vector<ArgValue> values) : values_(std::move(values)) {}

  template <class T>
  [[nodiscard]] const T& get(std::size_t index) const {
    return std::get<T>(values_.at(index));
  }
  [[nodiscard]] const std::vector<ArgValue>& values() const { return values_; }
  bool operator==(const DecodedArgs&) const = default;

 private:
  std::vector<ArgValue> values_;
};

// "invalid args `key` for command `command`: command command expected a value for key key but
// the IPC call used a bytes payload".
[[nodiscard]] std::string bytes_payload_text(std::string_view command, std::string_view key);

// Decodes `specs` in order; the first argument that fails decides the refusal and the rest are
// not looked at. Arguments that are not a JSON object carry no keys; keys not listed are ignored.
[[nodiscard]] std::expected<DecodedArgs, std::string> decode_command_args(
    std::string_view command, std::span<const ArgSpec> specs, const CommandArgs& args);

}  // namespace kovra::app
