// Feeds arbitrary bytes to the readers of the data host's documents and the site's answers.
//
// As an envelope, the bytes are opened against the fixed fuzz key (the signature nearly always
// fails, but the envelope, base64 and DER readers run); as a key text they go to the key reader.
// When they are JSON they are also taken as the header an envelope carries: the target signs them,
// so the header, world and status readers run behind a good signature, and what they accept must
// agree with the header's own fields. The same JSON value goes to the record readers directly,
// whose results write back to values that read the same, and the bytes go to the admission document
// and the played-time answer readers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/catalog/instance_documents.h"
#include "core/catalog/server.h"
#include "core/catalog/signed.h"
#include "core/crypto/signature.h"
#include "core/encoding/utc_time.h"
#include "core/json/json.h"
#include "core/records/documents.h"
#include "core/records/documents_json.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace core = kovra::core;
namespace json = core::json;
using kovra::fuzz::check;
using kovra::fuzz::check_round_trip;

constexpr std::string_view kInstance = "eu-1";

// The bytes signed as an envelope's header.
void read_signed_header(std::string_view payload) {
  const std::string& key = kovra::fuzz::fuzz_key_text();
  const std::string envelope = kovra::fuzz::fuzz_envelope(payload);
  const auto header = core::header_from_bytes(payload);

  const auto opened = core::open_signed_document(envelope, key, "world", {1, 1});
  check(!opened || header.has_value());
  if (opened) {
    check(opened->schema == "world" && opened->version == 1 &&
          opened->instance == header->instance);
    check(opened->data == header->data);
    check(core::parse_utc_timestamp(header->observed_at) == opened->observed_at);
    check(core::parse_utc_timestamp(header->published_at) == opened->published_at);
  }

  if (const auto world = core::read_world_document(envelope, key, kInstance)) {
    check(opened.has_value() && opened->instance == kInstance &&
          world->published_at == opened->published_at);
    if (world->weather) {
      check(world->weather->temperature >= -100 && world->weather->temperature <= 100);
      check(world->weather->wind <= 200 && world->weather->observed_at == opened->observed_at);
    }
  } else if (opened && opened->instance == kInstance) {
    check(world.error() == core::FeedProblem::BadData);  // only the data can still be refused
  }

  if (const auto status = core::read_status_document(envelope, key, kInstance)) {
    const auto as_status = core::open_signed_document(envelope, key, "status", {2, 2});
    check(as_status.has_value() && as_status->instance == kInstance);
    check(status->published_at == as_status->published_at &&
          status->observed_at == as_status->observed_at);
  }
}

void read_admission(std::string_view bytes) {
  const auto admission = core::read_admission_document(bytes, kInstance);
  if (!admission)
    return;
  if (const auto* open = std::get_if<core::AdmissionReading::Accepting>(&admission->state)) {
    check(!open->queue || *open->queue <= 10000);
  } else {
    const auto& closed = std::get<core::AdmissionReading::NotAccepting>(admission->state);
    check(!closed.open_at || closed.reason == core::Closed::Restart);
  }
}

void read_played(std::string_view bytes) {
  check(std::holds_alternative<core::PlayedAnswer::SignedOut>(
      core::read_played_answer(401, bytes).value));
  check(std::holds_alternative<core::PlayedAnswer::Failed>(
      core::read_played_answer(500, bytes).value));
  const auto answer = core::read_played_answer(200, bytes);
  const auto* entries = std::get_if<std::vector<core::PlayedEntry>>(&answer.value);
  if (entries == nullptr)
    return;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const core::PlayedEntry& entry = (*entries)[i];
    check(core::is_server_id(entry.server));
    for (std::size_t j = 0; j < i; ++j)
      check((*entries)[j].server != entry.server);
    const auto played = core::find_played_entry(*entries, entry.server);
    check(played.has_value() == (entry.last_seen.has_value() || entry.seconds != 0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& key = kovra::fuzz::fuzz_key_text();

  const auto opened = core::open_signed_document(bytes, key, "world", {1, 1});
  check(opened || opened.error() != core::FeedProblem::NoKey);
  check(core::open_signed_document(bytes, "", "world", {1, 1}).error() == core::FeedProblem::NoKey);
  (void)core::parse_public_key(bytes);

  read_admission(bytes);
  read_played(bytes);

  const auto value = json::parse(bytes);
  if (!value)
    return 0;
  read_signed_header(bytes);
  check_round_trip(*value, [](json::Value v) { return core::world_data_from_value(std::move(v)); });
  check_round_trip(*value,
                   [](json::Value v) { return core::status_data_from_value(std::move(v)); });
  check_round_trip(*value,
                   [](json::Value v) { return core::raw_admission_from_value(std::move(v)); });
  if (const json::Value* inner = value->find("data")) {
    check_round_trip(*inner,
                     [](json::Value v) { return core::world_data_from_value(std::move(v)); });
    check_round_trip(*inner,
                     [](json::Value v) { return core::status_data_from_value(std::move(v)); });
  }
  return 0;
}
