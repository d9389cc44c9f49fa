#include "platform/net/trust_roots.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_certs.h"

namespace kovra::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::TestCa;

using StorePtr = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;

X509Ptr shared(const TestCa& ca) {
  X509_up_ref(ca.ca().cert.get());
  return X509Ptr(ca.ca().cert.get());
}

// Whether a store filled by the roots verifies the certificate, as a connection's would.
bool verifies(TrustRoots& roots, const test::TestCert& leaf, std::int64_t now_ns) {
  StorePtr store(X509_STORE_new(), &X509_STORE_free);
  if (!roots.fill(store.get(), now_ns))
    return false;
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> check(X509_STORE_CTX_new(),
                                                                        &X509_STORE_CTX_free);
  X509_STORE_CTX_init(check.get(), store.get(), leaf.cert.get(), nullptr);
  return X509_verify_cert(check.get()) == 1;
}

// The name OpenSSL looks a certificate up by in a folder of hashed certificates.
std::string hashed_name(const TestCa& ca) {
  char name[16];
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(ca.ca().cert.get()));
  return name;
}

class TrustRootsTest : public ::testing::Test {
 protected:
  // The file's times an hour back and a clock a minute ahead: stamps taken now count as settled.
  void age_file() const {
    fs::last_write_time(dir / "roots.pem",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  static std::int64_t later() { return wall_clock_ns() + 60'000'000'000; }

  TempDir dir;
  TestCa file_ca{"File CA"};
  TestCa folder_ca{"Folder CA"};
  TestCa extra_ca{"Extra CA"};
  TestCa stranger{"Stranger CA"};
};

TEST_F(TrustRootsTest, TrustsTheFileTheFolderAndTheExtrasAndNothingElse) {
  dir.write("roots.pem", file_ca.pem());
  dir.write("folder/" + hashed_name(folder_ca), folder_ca.pem());
  std::vector<X509Ptr> extra;
  extra.push_back(shared(extra_ca));
  TrustRoots roots(RootFiles{dir / "roots.pem", dir / "folder"}, std::move(extra));
  struct Case {
    const char* issuer;
    const TestCa& ca;
    bool trusted;
  };
  const Case cases[] = {{"the file's CA", file_ca, true},
                        {"the folder's CA", folder_ca, true},
                        {"an extra CA", extra_ca, true},
                        {"a CA named nowhere", stranger, false}};
  for (const Case& c : cases)
    EXPECT_EQ(verifies(roots, c.ca.issue_server_cert(), wall_clock_ns()), c.trusted) << c.issuer;
}

TEST_F(TrustRootsTest, KeepsTheFilesParseWhileTheFileStaysAsItWas) {
  dir.write("roots.pem", file_ca.pem());
  age_file();
  TrustRoots roots(RootFiles{dir / "roots.pem", std::nullopt}, {});
  for (const bool read : {true, false, false}) {
    StorePtr store(X509_STORE_new(), &X509_STORE_free);
    const auto filled = roots.fill(store.get(), later());
    ASSERT_TRUE(filled) << filled.error();
    EXPECT_EQ(filled->read, read);
  }
  EXPECT_TRUE(verifies(roots, file_ca.issue_server_cert(), later()));
}

TEST_F(TrustRootsTest, NoticesEveryChangeOfTheFile) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&, const TestCa&)> change;
  };
  const Case cases[] = {
      {"rewritten in place",
       [](const TempDir& d, const TestCa& next) { d.write("roots.pem", next.pem()); }},
      {"replaced by another file",
       [](const TempDir& d, const TestCa& next) {
         d.write("other.pem", next.pem());
         fs::rename(d / "other.pem", d / "roots.pem");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("roots.pem", file_ca.pem());
    age_file();
    TrustRoots roots(RootFiles{dir / "roots.pem", std::nullopt}, {});
    ASSERT_TRUE(verifies(roots, file_ca.issue_server_cert(), later()));
    c.change(dir, stranger);
    StorePtr store(X509_STORE_new(), &X509_STORE_free);
    const auto filled = roots.fill(store.get(), later());
    ASSERT_TRUE(filled) << filled.error();
    EXPECT_TRUE(filled->read);
    EXPECT_TRUE(verifies(roots, stranger.issue_server_cert(), later()));
    EXPECT_FALSE(verifies(roots, file_ca.issue_server_cert(), later()));
  }
}

// Times within a few seconds of the stamp are not trusted: a change in the same step of the
// system's clock would leave the stamp as it was.
TEST_F(TrustRootsTest, AFreshFileIsReadForEveryConnection) {
  dir.write("roots.pem", file_ca.pem());
  TrustRoots roots(RootFiles{dir / "roots.pem", std::nullopt}, {});
  for (int i = 0; i < 2; ++i) {
    StorePtr store(X509_STORE_new(), &X509_STORE_free);
    const auto filled = roots.fill(store.get(), wall_clock_ns());
    ASSERT_TRUE(filled) << filled.error();
    EXPECT_TRUE(filled->read);
  }
}

// As libcurl does, a file that gives no certificate fails every connection; the parse kept from
// before is not used in its place.
TEST_F(TrustRootsTest, AFileThatCannotBeReadFailsEveryConnection) {
  dir.write("roots.pem", file_ca.pem());
  age_file();
  const std::string text = "error setting certificate file: " + (dir / "roots.pem").string();
  TrustRoots roots(RootFiles{dir / "roots.pem", std::nullopt}, {});
  ASSERT_TRUE(verifies(roots, file_ca.issue_server_cert(), later()));
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> change;
  };
  const Case cases[] = {
      {"removed", [](const TempDir& d) { fs::remove(d / "roots.pem"); }},
      {"no certificate in it", [](const TempDir& d) { d.write("roots.pem", "not a PEM file\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(dir);
    StorePtr store(X509_STORE_new(), &X509_STORE_free);
    const auto filled = roots.fill(store.get(), later());
    ASSERT_FALSE(filled);
    EXPECT_EQ(filled.error(), text);
  }
  dir.write("roots.pem", file_ca.pem());
  EXPECT_TRUE(verifies(roots, file_ca.issue_server_cert(), later()));
}

// The system's stores, as a script of what each read of them gives: one CA's certificate, or a
// failure text.
class ScriptedStores {
 public:
  using Read = std::expected<const TestCa*, std::string>;
  void then(Read read) { script_->push_back(std::move(read)); }
  [[nodiscard]] int reads() const { return *reads_; }
  [[nodiscard]] RootStores stores(std::chrono::nanoseconds refresh) const {
    return RootStores{
        .read = [script = script_,
                 reads = reads_]() -> std::expected<std::vector<X509Ptr>, std::string> {
          ++*reads;
          if (script->empty())
            return std::unexpected("script ended");
          const Read next = script->front();
          script->pop_front();
          if (!next)
            return std::unexpected(next.error());
          std::vector<X509Ptr> certs;
          certs.push_back(shared(**next));
          return certs;
        },
        .refresh = refresh};
  }

 private:
  std::shared_ptr<std::deque<Read>> script_ = std::make_shared<std::deque<Read>>();
  std::shared_ptr<int> reads_ = std::make_shared<int>(0);
};

constexpr std::int64_t kMinute = 60'000'000'000;

// Nothing announces a change of the stores: what was read serves until the refresh has passed, and
// a clock that went back reads them again at once.
TEST_F(TrustRootsTest, TheStoresAreKeptUntilTheRefreshPasses) {
  ScriptedStores stores;
  stores.then(&file_ca);
  stores.then(&stranger);
  stores.then(&file_ca);
  std::vector<X509Ptr> extra;
  extra.push_back(shared(extra_ca));
  TrustRoots roots(stores.stores(std::chrono::minutes(10)), std::move(extra));
  const std::int64_t start = wall_clock_ns();
  struct Case {
    const char* when;
    std::int64_t now_ns;
    bool read;
    const TestCa& trusted;
    const TestCa& refused;
  };
  const Case cases[] = {
      {"the first connection", start, true, file_ca, stranger},
      {"within the refresh", start + 10 * kMinute - 1, false, file_ca, stranger},
      {"once the refresh passed", start + 10 * kMinute, true, stranger, file_ca},
      {"after the clock went back", start + 5 * kMinute, true, file_ca, stranger},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    StorePtr store(X509_STORE_new(), &X509_STORE_free);
    const auto filled = roots.fill(store.get(), c.now_ns);
    ASSERT_TRUE(filled) << filled.error();
    EXPECT_EQ(filled->read, c.read);
    EXPECT_TRUE(verifies(roots, c.trusted.issue_server_cert(), c.now_ns));
    EXPECT_FALSE(verifies(roots, c.refused.issue_server_cert(), c.now_ns));
    EXPECT_TRUE(verifies(roots, extra_ca.issue_server_cert(), c.now_ns));
  }
  EXPECT_EQ(stores.reads(), 3);
}

// A read that fails fails that connection with its text, and is not kept: the next connection
// reads again, and neither the roots read before nor the extra certificates stand in for it.
TEST_F(TrustRootsTest, AStoreReadThatFailsFailsTheConnectionAndIsTriedAgain) {
  ScriptedStores stores;
  stores.then(&file_ca);
  stores.then(std::unexpected(std::string("cannot read the trusted roots: denied")));
  stores.then(&file_ca);
  std::vector<X509Ptr> extra;
  extra.push_back(shared(extra_ca));
  TrustRoots roots(stores.stores(std::chrono::minutes(10)), std::move(extra));
  const std::int64_t start = wall_clock_ns();
  ASSERT_TRUE(verifies(roots, file_ca.issue_server_cert(), start));
  StorePtr store(X509_STORE_new(), &X509_STORE_free);
  const auto failed = roots.fill(store.get(), start + 10 * kMinute);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "cannot read the trusted roots: denied");
  EXPECT_TRUE(verifies(roots, file_ca.issue_server_cert(), start + 10 * kMinute));
  EXPECT_EQ(stores.reads(), 3);
}

}  // namespace
}  // namespace kovra::platform
