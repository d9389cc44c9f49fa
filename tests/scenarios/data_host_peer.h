#pragma once

// The community's data host on loopback: documents signed at test time with a key the launcher
// trusts, served over HTTPS by paths, with scripted outages, missing documents and stalls.

#include "tests/core/crypto/test_signer.h"
#include "tests/support/https_fake.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test::scenario {

class Harness;

inline constexpr std::string_view kCatalogPath = "/launcher/kovra/catalog.json";
inline constexpr std::string_view kCatalogSignaturePath = "/launcher/kovra/catalog.json.sig";

// Unix seconds of this computer's clock, which the launcher's runs read.
[[nodiscard]] std::int64_t unix_now();

// One server of the catalog: the game at host:port, its queries at query_port.
struct CatalogServer {
  std::string id{};
  std::string name{};
  std::string host = "127.0.0.1";
  std::uint16_t port = 2302;
  std::uint16_t query_port = 27016;
  bool passport = true;  // carries the host's key, so that its passport is checked
  std::string extra{};   // more members, each with its leading comma
};

struct CatalogDocument {
  std::uint64_t schema = 1;
  std::uint64_t revision = 1;
  std::int64_t expires_at = unix_now() + 3600;
  std::vector<CatalogServer> servers{};
  std::string extra{};  // more members, each with its leading comma
};

class DataHostPeer {
 public:
  // Starts the host and points the harness's configuration at it: the catalog address, the data
  // base address and the trusted key. Call before the harness starts.
  explicit DataHostPeer(Harness& h);
  DataHostPeer(const DataHostPeer&) = delete;
  DataHostPeer& operator=(const DataHostPeer&) = delete;

  [[nodiscard]] std::string key() const { return signer_.key_text(); }
  [[nodiscard]] std::string sign(std::string_view bytes) const { return signer_.sign(bytes); }
  // The catalog's JSON text as the host publishes it.
  [[nodiscard]] std::string catalog_text(const CatalogDocument& catalog) const;

  // Serves the catalog with its detached signature.
  void serve_catalog(const CatalogDocument& catalog);
  // Serves a file at a path (200 and the bytes).
  void serve(std::string_view path, std::string body);
  // Answers a path with a status and no body (404 for a missing document).
  void serve_status(std::string_view path, int status);
  // Accepts requests for the path and never answers them (until the host stops).
  void stall(std::string_view path);

  // Down: every request is answered 503, whatever the path. Up again: the scripted answers.
  void set_down(bool down);

  // Requests that reached the host for one path (outages included).
  [[nodiscard]] std::size_t requests_for(std::string_view path) const;
  [[nodiscard]] HttpsFake& https() { return fake_; }

 private:
  FakeReply answer(const RecordedRequest& request) const;
  void script(std::string_view path, FakeReply reply);

  core::testing::TestSigner signer_;
  mutable std::mutex mutex_;
  std::map<std::string, FakeReply, std::less<>> replies_;
  bool down_ = false;
  // Last: it stops (and its handlers end) before the script goes.
  HttpsFake fake_;
};

}  // namespace kovra::test::scenario
