#pragma once

// Catalogs signed by the test's own key, written into a coordinator fixture's data directory as the
// catalog loop leaves them ("catalog.json" and "catalog.json.sig").

#include "platform/storage/data_dir.h"
#include "tests/core/crypto/test_signer.h"
#include "tests/support/coordinator_fixture.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test {

// One catalog entry; `extra` holds more members, each with its leading comma.
inline std::string catalog_server(std::string_view id, std::string_view key,
                                  std::string_view host = "", std::string_view extra = "") {
  const std::string address = host.empty() ? fmt::format("{}.example.net", id) : std::string(host);
  return fmt::format(R"({{"id":"{}","name":"Server {}","host":"{}","port":2302,"query_port":27016,)"
                     R"("passport_key":"{}"{}}})",
                     id, id, address, key, extra);
}

struct CatalogText {
  std::uint64_t schema = 1;
  std::uint64_t revision = 10;
  std::uint64_t expires_at = CoordinatorFixture::kStartUnix + 3600;
  std::string extra;  // more members, each with its leading comma
  std::vector<std::string> servers;

  [[nodiscard]] std::string json() const {
    return fmt::format(R"({{"schema":{},"revision":{},"expires_at":{}{},"servers":[{}]}})", schema,
                       revision, expires_at, extra, fmt::join(servers, ","));
  }
};

// A key the fixture's configuration trusts, and the catalogs it signs.
class CatalogSigner {
 public:
  explicit CatalogSigner(CoordinatorFixture& f) : f_(f) { f.config.document_keys = {key()}; }

  [[nodiscard]] std::string key() const { return signer_.key_text(); }

  // A catalog with the servers of these ids, all of them with a passport key.
  [[nodiscard]] CatalogText catalog(std::uint64_t revision,
                                    const std::vector<std::string>& ids) const {
    CatalogText c;
    c.revision = revision;
    for (const auto& id : ids) {
      c.servers.push_back(catalog_server(id, key()));
    }
    return c;
  }

  [[nodiscard]] platform::SignedFile sign(const CatalogText& c) const {
    std::string body = c.json();
    std::string sig = signer_.sign(body);
    return {std::move(body), std::move(sig)};
  }

  // Stores the catalog as the catalog loop would have.
  void store(const CatalogText& c) const {
    const auto file = sign(c);
    f_.write("catalog.json", file.body);
    f_.write("catalog.json.sig", *file.sig);
  }

 private:
  CoordinatorFixture& f_;
  core::testing::TestSigner signer_;
};

}  // namespace kovra::test
