/*
 * Turns parsed JSON values into the catalog and passport records, handing each value over to the
 * JSON layer and passing its error back unchanged, and searches a passport's mods by id.
 */
#include "core/records/catalog.h"
#include "core/json/json.h"
#include "core/records/catalog_json.h"

namespace kovra::core {

std::expected<RawPointer, json::Error> raw_pointer_from_value(json::Value v) {
  return json::from_value<RawPointer>(std::move(v));
}

std::expected<RawServer, json::Error> raw_server_from_value(json::Value v) {
  return json::from_value<RawServer>(std::move(v));
}

std::expected<RawPassportPointer, json::Error> raw_passport_pointer_from_value(json::Value v) {
  return json::from_value<RawPassportPointer>(std::move(v));
}

std::expected<RawPassport, json::Error> raw_passport_from_value(json::Value v) {
  return json::from_value<RawPassport>(std::move(v));
}

std::expected<PassportMod, json::Error> passport_mod_from_value(json::Value v) {
  return json::from_value<PassportMod>(std::move(v));
}

bool find_equal_text(std::span<const PassportMod> mods, std::size_t& position,
                     std::string_view text) {
  while (position < mods.size()) {
    // The position moves on before the comparison, so a repeated call with the same position finds
    // the next entry with that id.
    if (mods[position++].id == text)
      return true;
  }
  // Also brings a position that started beyond the list back to its end.
  position = mods.size();
  return false;
}

}  // namespace kovra::core
