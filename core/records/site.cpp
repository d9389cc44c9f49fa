/*
 * Reads the community site's answers from their bodies, and the parts kept raw from their values,
 * one at a time. For played time the path is raw_played_from_bytes, then game_from_value unless
 * `game` is null, then raw_played_entry_from_value for each server.
 */
#include "core/records/site.h"
#include "core/json/json.h"
#include "core/records/site_json.h"

#include "core/json/log_form.h"

namespace kovra::core {

// Written by hand so that the key stays out of logs; a member added to the struct is not printed
// until it is named here.
void log_form_append(std::string& out, const RawTokenAnswer& answer) {
  LogStruct(out, "Answer").field("format", answer.format).finish();
}

std::expected<RawPlayed, json::Error> raw_played_from_bytes(std::string_view bytes) {
  return json::from_text<RawPlayed>(bytes);
}

std::expected<RawStaffList, json::Error> raw_staff_list_from_bytes(std::string_view bytes) {
  return json::from_text<RawStaffList>(bytes);
}

std::expected<RawMeAnswer, json::Error> raw_me_answer_from_bytes(std::string_view bytes) {
  return json::from_text<RawMeAnswer>(bytes);
}

// The format number is read but not compared with anything here.
std::expected<RawTokenAnswer, json::Error> raw_token_answer_from_bytes(std::string_view bytes) {
  return json::from_text<RawTokenAnswer>(bytes);
}

std::expected<Game, json::Error> game_from_value(json::Value v) {
  return json::from_value<Game>(std::move(v));
}

std::expected<RawPlayedEntry, json::Error> raw_played_entry_from_value(json::Value v) {
  return json::from_value<RawPlayedEntry>(std::move(v));
}

std::expected<RawStaffEntry, json::Error> raw_staff_entry_from_value(json::Value v) {
  return json::from_value<RawStaffEntry>(std::move(v));
}

}  // namespace kovra::core
