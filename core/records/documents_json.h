/*
 * Maps the JSON keys of the signed envelope, its header and the instance documents to struct
 * members. The overloads follow the nesting of the data: Envelope and Header describe the wrapper,
 * WorldData reaches the wind through Phenomena and Phenomenon, and RawAdmission stands alone
 * because its document has no envelope. The keys are camelCase while the members are snake_case,
 * so each pair is spelled out.
 */
#pragma once

// Declarations of the records and enums of documents.h (core/json/declare.h): include where they
// are read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/records/documents.h"

namespace kovra::core {

// The only record here that calls refuse_unknown(): an envelope holds `payload` and `sig` and
// nothing else.
inline const auto& describe(json::Tag<Envelope>) {
  static const auto d =
      json::record<Envelope>("Envelope", json::required("payload", &Envelope::payload),
                             json::required("sig", &Envelope::sig))
          .refuse_unknown();
  return d;
}

// `data` must be present but is kept as a raw value, so a header reads before anyone knows which
// record its data should fit.
inline const auto& describe(json::Tag<Header>) {
  static const auto d = json::record<Header>(
      "Header", json::required("schema", &Header::schema),
      json::required("version", &Header::version), json::optional("instance", &Header::instance),
      json::required("observedAt", &Header::observed_at),
      json::required("publishedAt", &Header::published_at), json::required("data", &Header::data));
  return d;
}

inline const auto& describe(json::Tag<Temperature>) {
  static const auto d =
      json::record<Temperature>("Temperature", json::optional("now", &Temperature::now));
  return d;
}

inline const auto& describe(json::Tag<Phenomenon>) {
  static const auto d =
      json::record<Phenomenon>("Phenomenon", json::optional("now", &Phenomenon::now));
  return d;
}

// For example, {"windSpeed":{"now":3.5}} gives wind_speed->now == 3.5, and {} gives no wind_speed
// at all.
inline const auto& describe(json::Tag<Phenomena>) {
  static const auto d =
      json::record<Phenomena>("Phenomena", json::optional("windSpeed", &Phenomena::wind_speed));
  return d;
}

// No key is required, so an empty object still reads, with all three members none.
inline const auto& describe(json::Tag<WorldData>) {
  static const auto d =
      json::record<WorldData>("Data", json::optional("sky", &WorldData::sky),
                              json::optional("temperature", &WorldData::temperature),
                              json::optional("weather", &WorldData::weather));
  return d;
}

inline const auto& describe(json::Tag<RawStatus>) {
  static const auto d = json::record<RawStatus>(
      "Data", json::with_default("nextRestartAt", &RawStatus::next_restart_at, std::nullopt));
  return d;
}

// `queue` is kept raw so that a value of an unexpected type does not fail the whole admission
// document; its range is left to the user of the record.
inline const auto& describe(json::Tag<RawAdmission>) {
  static const auto d = json::record<RawAdmission>(
      "Raw", json::required("schema", &RawAdmission::schema),
      json::required("version", &RawAdmission::version),
      json::required("instance", &RawAdmission::instance),
      json::required("accepting", &RawAdmission::accepting),
      json::optional("reason", &RawAdmission::reason),
      json::optional("estimatedOpenAt", &RawAdmission::estimated_open_at),
      json::required("observedAt", &RawAdmission::observed_at),
      json::with_default("queue", &RawAdmission::queue, std::nullopt));
  return d;
}

}  // namespace kovra::core
