#pragma once

// The certificates every TLS connection of the HTTPS client trusts, filled into each new
// connection's store.

#include <openssl/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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

// The roots are libcurl's own sources (a file of PEM certificates and a folder of certificates
// under their hashed names) and the client's extra certificates. libcurl reads and parses the
// whole file for every new connection, some 20 ms of processor (its own cache stays off whenever a
// folder is named too, and Debian's build names one), so the file's parse is kept here while its
// stamp stays settled and the same. Each store is filled as libcurl would fill it: the file's
// certificates, a look-up in the folder, and the extra certificates. Any number of threads may
// use one.
class TrustRoots {
 public:
  TrustRoots(std::optional<std::filesystem::path> file, std::optional<std::filesystem::path> folder,
             std::vector<X509Ptr> extra);

  struct Filled {
    bool read = false;  // the file was parsed anew
  };
  // Fills a new connection's store. `now_ns`: the wall clock (wall_clock_ns). A file that cannot
  // be read fails every connection, with libcurl's text for it.
  [[nodiscard]] std::expected<Filled, std::string> fill(X509_STORE* store, std::int64_t now_ns);

 private:
  struct Parsed {
    std::vector<X509Ptr> certs;
    std::vector<X509CrlPtr> crls;
  };
  struct Kept {
    FileStamp stamp;
    bool settled = false;
    std::shared_ptr<const Parsed> parsed;
  };
  [[nodiscard]] std::shared_ptr<const Parsed> file_certificates(std::int64_t now_ns, bool& read);

  const std::optional<std::filesystem::path> file_;
  const std::optional<std::filesystem::path> folder_;
  const std::vector<X509Ptr> extra_;
  std::mutex mutex_;
  std::optional<Kept> kept_;
};

}  // namespace kovra::platform
