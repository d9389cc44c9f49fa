// Feeds arbitrary bytes to the readers of the catalog, the passport pointer and the passport.
//
// Unsigned or with a signature made of the bytes themselves, a body is always refused. A body that
// is JSON is also signed with the fixed fuzz key, so the record readers and the document checks
// behind the signature run: an accepted catalog or passport keeps every promise its type makes
// (counts, distinct ids, valid entries, revisions), a catalog compared with itself is unchanged,
// an unusable first key does not hide a good second one, and a passport is the head of its own
// revision. The record readers also get the JSON value directly, and what they read writes back to
// a value that reads the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/catalog/passport.h"
#include "core/catalog/pointer.h"
#include "core/catalog/server.h"
#include "core/json/json.h"
#include "core/records/catalog.h"
#include "core/records/catalog_json.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace core = kovra::core;
namespace json = core::json;
using kovra::fuzz::check;
using kovra::fuzz::check_round_trip;

constexpr std::uint64_t kNow = 1714557600;  // 2024-05-01T10:00:00Z
constexpr std::string_view kServer = "eu-1";

void check_catalog(const core::SignedBody& body, const std::vector<std::string>& keys,
                   bool verified) {
  const auto pointer = core::accept_pointer(body, keys, std::nullopt, 0, kNow);
  // An unusable first key does not hide a good second one; when no key passes, the first one's
  // failure counts.
  const std::vector<std::string> second_good{"", keys[0]};
  const auto second = core::accept_pointer(body, second_good, std::nullopt, 0, kNow);
  if (verified) {
    check(second == pointer);
  } else {
    check(second == std::unexpected(core::DocumentError{core::DocumentError::BadKey{}}));
  }
  if (!pointer) {
    // A refused catalog is never taken, whatever it says of its format.
    const auto outcome = core::check_new_catalog(body, std::nullopt, keys, 5, 0, kNow);
    check(!std::holds_alternative<core::CatalogCheck::Accepted>(outcome.value));
    return;
  }

  check(!pointer->servers.empty() && pointer->servers.size() <= 64 && kNow < pointer->expires_at);
  for (std::size_t i = 0; i < pointer->servers.size(); ++i) {
    const core::Server& server = pointer->servers[i];
    check(core::validate_server_entry(server).has_value());
    for (std::size_t j = 0; j < i; ++j)
      check(pointer->servers[j].id != server.id);
    if (server.passport_url) {
      const auto urls = core::passport_urls(*server.passport_url, pointer->revision);
      check(urls.has_value() &&
            urls->passport.ends_with("/passport-" + std::to_string(pointer->revision) + ".json"));
    }
  }
  if (pointer->min_launcher_version)
    check(core::parse_dotted_version(*pointer->min_launcher_version).has_value());

  const auto alone = core::check_new_catalog(body, std::nullopt, keys, std::nullopt, 0, kNow);
  check(alone == core::CatalogCheck{core::CatalogCheck::Accepted{*pointer}});
  const auto same = core::check_new_catalog(body, body, keys, std::nullopt, 0, kNow);
  check(std::holds_alternative<core::CatalogCheck::Unchanged>(same.value));
  const auto later = core::accept_pointer(body, keys, pointer->revision + 1, 0, kNow);
  check(pointer->revision == UINT64_MAX || !later.has_value());
}

void check_passport(const core::SignedBody& body, const std::string& key) {
  const core::PassportContext context{std::string(kServer), key, 0, std::nullopt};
  const auto passport = core::accept_passport(body, context);
  if (!passport) {
    check(!core::check_passport_head(body, context, 5).has_value());
    return;
  }
  check(passport->server == kServer && !passport->build.empty() && passport->build.size() <= 64);
  check(!passport->mods.empty() && passport->mods.size() <= 256);
  for (std::size_t i = 0; i < passport->mods.size(); ++i) {
    const core::PassportMod& mod = passport->mods[i];
    check(core::parse_decimal_u64(mod.id).has_value() &&
          core::parse_decimal_u64(mod.manifest).has_value());
    for (std::size_t j = 0; j < i; ++j)
      check(passport->mods[j].id != mod.id);
  }
  check(core::check_passport_head(body, context, passport->revision) == passport);
  const core::PassportContext other{"eu-2", key, 0, std::nullopt};
  check(!core::accept_passport(body, other).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> keys{kovra::fuzz::fuzz_key_text()};

  if (const auto pointer = core::read_passport_pointer(bytes)) {
    check(size <= 1024 && pointer->schema == 1);
    const auto urls =
        core::passport_urls("https://cdn.example/eu-1/pointer.json", pointer->revision);
    check(urls.has_value() && urls->signature == "https://cdn.example/eu-1/passport-" +
                                                     std::to_string(pointer->revision) + ".sig");
  }
  check(!core::verify_signed_body({bytes, std::nullopt}, keys[0]).has_value());
  check(!core::verify_signed_body({bytes, bytes}, keys[0]).has_value());
  (void)core::is_followable_https_url(bytes);
  (void)core::parse_dotted_version(bytes);

  const auto value = json::parse(bytes);
  if (!value)
    return 0;
  check_round_trip(*value,
                   [](json::Value v) { return core::raw_pointer_from_value(std::move(v)); });
  check_round_trip(*value,
                   [](json::Value v) { return core::raw_passport_from_value(std::move(v)); });
  check_round_trip(
      *value, [](json::Value v) { return core::raw_passport_pointer_from_value(std::move(v)); });
  if (const json::Value* servers = value->find("servers");
      servers != nullptr && servers->is_array()) {
    for (const json::Value& server : *servers->get_if<json::Array>()) {
      check_round_trip(server,
                       [](json::Value v) { return core::raw_server_from_value(std::move(v)); });
    }
  }

  const std::string signature = kovra::fuzz::fuzz_sign(bytes);
  const core::SignedBody body{bytes, signature};
  const auto verified = core::verify_signed_body(body, keys[0]);
  check(!verified || *verified == *value);
  check_catalog(body, keys, verified.has_value());
  check_passport(body, keys[0]);
  return 0;
}
