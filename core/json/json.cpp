/*
 * Parses a text into a Value; finish() runs only once the value is read.
 */
#include "core/json/json.h"

namespace kovra::core::json {

std::expected<Value, Error> parse(std::string_view text) {
  TextReader r(text);
  Value v;
  if (!r.read_value(v) || !r.finish())
    return std::unexpected(std::move(*r.error()));
  return v;
}

}  // namespace kovra::core::json
