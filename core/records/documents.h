#pragma once

// Signed envelopes of the data host and the content of the instance documents: the world
// ("world.json"), the status ("status.json") and the unsigned admission document
// ("admission.json"). Only shapes are read here; signatures, schemas, times and ranges are judged
// by the document checks.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/error.h"
#include "core/json/value.h"

namespace kovra::core {

// The signed wrapper: base64 of the header's JSON text and of a DER ECDSA P-256 signature over it.
struct Envelope {
  std::string payload;
  std::string sig;
  bool operator==(const Envelope&) const = default;
};

// The signed content of an envelope; `data` is read after the schema and version checks.
struct Header {
  std::string schema;
  std::uint64_t version = 0;
  std::optional<std::string> instance;
  std::string observed_at;
  std::string published_at;
  json::Value data;
  bool operator==(const Header&) const = default;
};

struct Temperature {
  std::optional<double> now;  // degrees
  bool operator==(const Temperature&) const = default;
};

struct Phenomenon {
  std::optional<double> now;  // for the wind: metres per second
  bool operator==(const Phenomenon&) const = default;
};

struct Phenomena {
  std::optional<Phenomenon> wind_speed;
  bool operator==(const Phenomena&) const = default;
};

// The data of the "world" document.
struct WorldData {
  std::optional<std::string> sky;  // "clear", "cloudy", …; compared exactly by the world reader
  std::optional<Temperature> temperature;
  std::optional<Phenomena> weather;
  bool operator==(const WorldData&) const = default;
};

// The data of the "status" document. `nextRestartAt` is kept as any JSON value: a value that is
// no time means no next restart, never a refused document.
struct RawStatus {
  std::optional<json::Value> next_restart_at;
  bool operator==(const RawStatus&) const = default;
};

// The whole admission document of an instance.
struct RawAdmission {
  std::string schema;
  std::uint64_t version = 0;
  std::string instance;
  bool accepting = false;
  std::optional<std::string> reason;
  std::optional<std::string> estimated_open_at;
  std::string observed_at;
  std::optional<json::Value> queue;  // used only when an integer from 0 to 10000
  bool operator==(const RawAdmission&) const = default;
};

// First road: the bytes of a fetched enveloped document, and the decoded payload.
[[nodiscard]] std::expected<Envelope, json::Error> envelope_from_bytes(std::string_view bytes);
[[nodiscard]] std::expected<Header, json::Error> header_from_bytes(std::string_view bytes);

// Second road.
[[nodiscard]] std::expected<WorldData, json::Error> world_data_from_value(json::Value v);
[[nodiscard]] std::expected<Temperature, json::Error> temperature_from_value(json::Value v);
[[nodiscard]] std::expected<Phenomena, json::Error> phenomena_from_value(json::Value v);
[[nodiscard]] std::expected<Phenomenon, json::Error> phenomenon_from_value(json::Value v);
[[nodiscard]] std::expected<RawStatus, json::Error> status_data_from_value(json::Value v);
[[nodiscard]] std::expected<RawAdmission, json::Error> raw_admission_from_value(json::Value v);

}  // namespace kovra::core
