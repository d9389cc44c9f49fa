#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "platform/net/trust_roots.h"
#include "tests/support/test_certs.h"

namespace kovra::platform {
namespace {

using StorePtr = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;

bool verifies_in(TrustRoots& roots, X509* cert) {
  StorePtr store(X509_STORE_new(), &X509_STORE_free);
  if (!roots.fill(store.get(), wall_clock_ns()))
    return false;
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> check(X509_STORE_CTX_new(),
                                                                        &X509_STORE_CTX_free);
  X509_STORE_CTX_init(check.get(), store.get(), cert, nullptr);
  return X509_verify_cert(check.get()) == 1;
}

bool self_signed_and_valid_now(X509* cert) {
  return X509_check_issued(cert, cert) == X509_V_OK &&
         X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 &&
         X509_cmp_current_time(X509_get0_notAfter(cert)) > 0;
}

// The connections trust what the system's "ROOT" stores hold (Wine fills them from the host's
// certificates), and only that with no extra certificate given.
TEST(SystemTrustRootsTest, TheRootStoresOfTheUserAndTheMachineAreTrusted) {
  RootSource source = system_root_source();
  const auto* stores = std::get_if<RootStores>(&source);
  ASSERT_NE(stores, nullptr);
  EXPECT_GT(stores->refresh.count(), 0);
  auto read = stores->read();
  ASSERT_TRUE(read) << read.error();
  ASSERT_FALSE(read->empty());
  X509* root = nullptr;
  for (const X509Ptr& cert : *read) {
    if (self_signed_and_valid_now(cert.get())) {
      root = cert.get();
      break;
    }
  }
  ASSERT_NE(root, nullptr) << "no root valid today among " << read->size();

  TrustRoots roots(std::move(source), {});
  EXPECT_TRUE(verifies_in(roots, root));
  const test::TestCa ca;
  EXPECT_FALSE(verifies_in(roots, ca.issue_server_cert().cert.get()));
}

}  // namespace
}  // namespace kovra::platform
