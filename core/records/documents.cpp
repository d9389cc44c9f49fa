/*
 * Turns JSON into the document records by two roads: from_text for fetched bytes and from_value
 * for a part already parsed. An enveloped document takes both: envelope_from_bytes, then
 * header_from_bytes on the decoded payload, then the reader that fits the header's `data`.
 * Including documents_json.h here lets callers manage with documents.h alone.
 */
#include "core/records/documents.h"
#include "core/json/json.h"
#include "core/records/documents_json.h"

namespace kovra::core {

std::expected<Envelope, json::Error> envelope_from_bytes(std::string_view bytes) {
  return json::from_text<Envelope>(bytes);
}

// Takes the JSON text itself: Envelope::payload is still base64, and the caller decodes it first.
std::expected<Header, json::Error> header_from_bytes(std::string_view bytes) {
  return json::from_text<Header>(bytes);
}

// The value is taken by value and moved on, so a caller done with Header::data can move it in and
// spare a copy of the tree.
std::expected<WorldData, json::Error> world_data_from_value(json::Value v) {
  return json::from_value<WorldData>(std::move(v));
}

std::expected<Temperature, json::Error> temperature_from_value(json::Value v) {
  return json::from_value<Temperature>(std::move(v));
}

std::expected<Phenomena, json::Error> phenomena_from_value(json::Value v) {
  return json::from_value<Phenomena>(std::move(v));
}

std::expected<Phenomenon, json::Error> phenomenon_from_value(json::Value v) {
  return json::from_value<Phenomenon>(std::move(v));
}

std::expected<RawStatus, json::Error> status_data_from_value(json::Value v) {
  return json::from_value<RawStatus>(std::move(v));
}

std::expected<RawAdmission, json::Error> raw_admission_from_value(json::Value v) {
  return json::from_value<RawAdmission>(std::move(v));
}

}  // namespace kovra::core
