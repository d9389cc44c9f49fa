#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace kovra::test {

struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// A certificate and its private key, made at test time.
struct TestCert {
  X509Ptr cert;
  PkeyPtr key;
  [[nodiscard]] std::string cert_pem() const;
};

// A certificate authority made at test time (P-256, SHA-256), which issues server certificates for
// loopback.
class TestCa {
 public:
  explicit TestCa(const std::string& name = "KOVRA test CA");

  [[nodiscard]] const TestCert& ca() const { return ca_; }
  [[nodiscard]] std::string pem() const { return ca_.cert_pem(); }

  // A server certificate for 127.0.0.1, ::1 and localhost unless other names are given ("IP:…" or
  // "DNS:…").
  [[nodiscard]] TestCert issue_server_cert(
      const std::string& alt_names = "IP:127.0.0.1,IP:::1,DNS:localhost") const;

 private:
  TestCert ca_;
};

}  // namespace kovra::test
