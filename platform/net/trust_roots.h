#pragma once

// The certificates every TLS connection of the HTTPS client trusts, filled into each new
// connection's store.

#include <openssl/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/storage/files.h"

namespace kovra::platform {

struct X509Free {
  void operator()(X509* cert) const;
};
struct X509CrlFree {
  void operator()(X509_CRL* crl) const;
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using X509CrlPtr = std::unique_ptr<X509_CRL, X509CrlFree>;

// Reads the system's trusted roots anew: their certificates, or why they could not be read.
using RootReader = std::function<std::expected<std::vector<X509Ptr>, std::string>()>;

// libcurl's own sources (Linux): a file of PEM certificates and a folder of certificates under
// their hashed names. libcurl reads and parses the whole file for every new connection, some 20 ms
// of processor (its own cache stays off whenever a folder is named too, and Debian's build names
// one), so the file's parse is kept while its stamp stays settled and the same. Each store is
// filled as libcurl would fill it: the file's certificates, then a look-up in the folder.
struct RootFiles {
  std::optional<std::filesystem::path> file;
  std::optional<std::filesystem::path> folder;
};

// The system's certificate stores (Windows), whose change nothing announces: what `read` gave is
// kept and read again at the first connection once `refresh` has passed, or whenever the clock
// went back. A read that fails fails that connection, and the next one reads again.
struct RootStores {
  RootReader read;
  std::chrono::nanoseconds refresh{};
};

using RootSource = std::variant<RootFiles, RootStores>;

// This system's own roots: libcurl's built-in file and folder on Linux; the "ROOT" stores of the
// current user and of the machine on Windows.
[[nodiscard]] RootSource system_root_source();

// The certificates every TLS connection of the HTTPS client trusts: the source's and the client's
// extra certificates, filled into each new connection's store. Any number of threads may use one.
class TrustRoots {
 public:
  TrustRoots(RootSource source, std::vector<X509Ptr> extra);

  struct Filled {
    bool read = false;  // the source was read anew
  };
  // Fills a new connection's store. `now_ns`: the wall clock (wall_clock_ns). A source that cannot
  // be read fails the connection, with the text of why.
  [[nodiscard]] std::expected<Filled, std::string> fill(X509_STORE* store, std::int64_t now_ns);

 private:
  struct Parsed {
    std::vector<X509Ptr> certs;
    std::vector<X509CrlPtr> crls;
  };
  struct Kept {
    FileStamp stamp;
    bool settled = false;
    std::int64_t read_ns = 0;
    std::shared_ptr<const Parsed> parsed;
  };
  [[nodiscard]] std::shared_ptr<const Parsed> file_certificates(const std::filesystem::path& file,
                                                                std::int64_t now_ns, bool& read);
  [[nodiscard]] std::expected<std::shared_ptr<const Parsed>, std::string> store_certificates(
      const RootStores& stores, std::int64_t now_ns, bool& read);
  [[nodiscard]] std::expected<void, std::string> fill_from(const RootFiles& files,
                                                           X509_STORE* store, std::int64_t now_ns,
                                                           Filled& filled);
  [[nodiscard]] std::expected<void, std::string> fill_from(const RootStores& stores,
                                                           X509_STORE* store, std::int64_t now_ns,
                                                           Filled& filled);

  const RootSource source_;
  const std::vector<X509Ptr> extra_;
  std::mutex mutex_;
  std::optional<Kept> kept_;
};

}  // namespace kovra::platform
