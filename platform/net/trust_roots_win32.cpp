// The system's trusted roots on Windows: the "ROOT" stores of the current user and of the
// machine, whose certificates the connections' OpenSSL stores take.

#include <wincrypt.h>
#include <windows.h>

#include <openssl/err.h>
#include <openssl/x509.h>

#include <set>
#include <string_view>

#include "platform/base/error_win32.h"
#include "platform/net/trust_roots.h"

namespace kovra::platform {

namespace {

// Windows adds roots as it comes to need them and the user or a policy may add or remove some;
// nothing tells a reader, so the stores are read again now and then.
constexpr std::chrono::minutes kRereadAfter{10};

std::expected<std::vector<X509Ptr>, std::string> read_root_stores() {
  std::vector<X509Ptr> roots;
  // The user's store also shows the machine's roots: each certificate is taken once.
  std::set<std::string, std::less<>> seen;
  std::optional<PlatformError> failure;
  bool opened = false;
  constexpr DWORD kLocations[] = {CERT_SYSTEM_STORE_CURRENT_USER, CERT_SYSTEM_STORE_LOCAL_MACHINE};
  for (const DWORD location : kLocations) {
    const HCERTSTORE store = ::CertOpenStore(
        CERT_STORE_PROV_SYSTEM_W, 0, 0,
        location | CERT_STORE_READONLY_FLAG | CERT_STORE_OPEN_EXISTING_FLAG, L"ROOT");
    if (store == nullptr) {
      failure = last_win32_error("CertOpenStore", "ROOT");
      continue;
    }
    opened = true;
    for (PCCERT_CONTEXT cert = ::CertEnumCertificatesInStore(store, nullptr); cert != nullptr;
         cert = ::CertEnumCertificatesInStore(store, cert)) {
      if ((cert->dwCertEncodingType & X509_ASN_ENCODING) == 0)
        continue;
      const std::string_view encoded(reinterpret_cast<const char*>(cert->pbCertEncoded),
                                     cert->cbCertEncoded);
      if (!seen.emplace(encoded).second)
        continue;
      const unsigned char* at = cert->pbCertEncoded;
      // A certificate OpenSSL cannot read is one it could never have chained to.
      if (X509* parsed = d2i_X509(nullptr, &at, static_cast<long>(cert->cbCertEncoded)))
        roots.emplace_back(parsed);
      else
        ERR_clear_error();
    }
    ::CertCloseStore(store, 0);
  }
  if (!opened)
    return std::unexpected("cannot read the trusted roots: " + failure->describe());
  return roots;
}

}  // namespace

RootSource system_root_source() {
  return RootStores{.read = &read_root_stores, .refresh = kRereadAfter};
}

}  // namespace kovra::platform
