// Feeds arbitrary bytes to the reading of the player's "servers.json", as read_servers_file does
// once the file is read: bytes that are not UTF-8 never get this far, and everything else gives
// the server list or INVALID naming the file, one of the four class words and a position inside
// the text. One leading byte-order mark changes nothing; a list that reads writes back to text
// that reads as the same list.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "core/encoding/utf8.h"
#include "core/json/json.h"
#include "core/records/user_config.h"
#include "core/records/user_config_json.h"
#include "fuzz/fuzz_support.h"
#include "platform/storage/stored_records.h"

namespace {

namespace core = kovra::core;
namespace json = core::json;
using kovra::fuzz::check;

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

// "<word> at line <n> column <n>" with one of the class words; the position goes to `line` and
// `column`.
bool read_detail(std::string_view detail, std::size_t& line, std::size_t& column) {
  static constexpr std::string_view kWords[] = {"wrong field or value", "read error",
                                                "unexpected end", "syntax error"};
  for (std::string_view word : kWords) {
    if (!detail.starts_with(word))
      continue;
    const std::string rest(detail.substr(word.size()));
    unsigned long long l = 0;
    unsigned long long c = 0;
    int taken = 0;
    if (std::sscanf(rest.c_str(), " at line %llu column %llu%n", &l, &c, &taken) != 2 ||
        static_cast<std::size_t>(taken) != rest.size())
      return false;
    line = static_cast<std::size_t>(l);
    column = static_cast<std::size_t>(c);
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!core::utf8_valid(text))
    return 0;  // UNREADABLE before any reading
  const auto list = kovra::platform::servers_file_from_text(text);
  const std::string_view body = text.starts_with(kByteOrderMark) ? text.substr(3) : text;

  if (list) {
    const auto again = kovra::platform::servers_file_from_text(json::to_stored_file(*list));
    check(again.has_value() && *again == *list);
    const auto direct = core::user_config_from_bytes(body);
    check(direct.has_value() && *direct == *list);
  } else {
    const auto* invalid = std::get_if<core::ConfigError::Invalid>(&list.error().value);
    check(invalid != nullptr && invalid->file == "servers.json");
    std::size_t line = 0;
    std::size_t column = 0;
    check(read_detail(invalid->detail, line, column));
    kovra::fuzz::check_position(body, line, column);
  }
  if (!text.starts_with(kByteOrderMark)) {
    const std::string marked = std::string(kByteOrderMark) + std::string(text);
    check(kovra::platform::servers_file_from_text(marked) == list);
  }
  return 0;
}
