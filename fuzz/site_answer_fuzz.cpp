// Feeds arbitrary bytes to the readers of the community site's answers: staff rights, the account
// behind a sign-in key, the key itself and the played time. Whatever the bytes, each read gives a
// record or one failure with a position inside the text; what reads writes back, compact or
// indented, to text that reads as the same record. The per-server lists kept raw are read one
// element at a time, as their users do, and each element that reads writes back the same way.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json/json.h"
#include "core/records/site.h"
#include "core/records/site_json.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace core = kovra::core;
namespace json = core::json;
using kovra::fuzz::check;
using kovra::fuzz::check_position;
using kovra::fuzz::check_round_trip;

template <class T, class Read>
void read_answer(std::string_view text, Read read) {
  const auto record = read(text);
  if (!record) {
    check_position(text, record.error());
    return;
  }
  for (auto layout : {json::Layout::Compact, json::Layout::Indented}) {
    const auto again = read(json::to_text(*record, layout));
    check(again.has_value() && *again == *record);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  read_answer<core::RawMeAnswer>(text, core::raw_me_answer_from_bytes);
  read_answer<core::RawTokenAnswer>(text, core::raw_token_answer_from_bytes);
  read_answer<core::RawPlayed>(text, core::raw_played_from_bytes);
  read_answer<core::RawStaffList>(text, core::raw_staff_list_from_bytes);

  if (const auto staff = core::raw_staff_list_from_bytes(text)) {
    for (const json::Value& entry : staff->servers)
      check_round_trip(entry,
                       [](const json::Value& v) { return core::raw_staff_entry_from_value(v); });
  }
  if (const auto played = core::raw_played_from_bytes(text); played && !played->game.is_null()) {
    if (const auto game = core::game_from_value(played->game)) {
      for (const json::Value& entry : game->servers) {
        check_round_trip(entry,
                         [](const json::Value& v) { return core::raw_played_entry_from_value(v); });
      }
    }
  }
  return 0;
}
