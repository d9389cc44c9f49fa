#include "tests/support/test_certs.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace kovra::test {

namespace {

void check(bool ok, const char* what) {
  if (!ok)
    throw std::runtime_error(std::string("test certificate: ") + what);
}

PkeyPtr new_key() {
  PkeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509Ptr new_cert(const std::string& common_name, EVP_PKEY* key) {
  X509Ptr cert(X509_new());
  check(cert != nullptr, "allocation");
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  check(RAND_bytes(serial, sizeof serial) == 1, "serial");
  serial[0] &= 0x7F;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
  BN_free(number);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  return cert;
}

}  // namespace

std::string TestCert::cert_pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert.get());
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  return out;
}

TestCa::TestCa(const std::string& name) {
  ca_.key = new_key();
  ca_.cert = new_cert(name, ca_.key.get());
  X509_set_issuer_name(ca_.cert.get(), X509_get_subject_name(ca_.cert.get()));
  add_extension(ca_.cert.get(), ca_.cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca_.cert.get(), ca_.cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(ca_.cert.get(), ca_.cert.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(ca_.cert.get(), ca_.key.get(), EVP_sha256()) > 0, "signing the CA");
}

TestCert TestCa::issue_server_cert(const std::string& alt_names) const {
  TestCert out;
  out.key = new_key();
  out.cert = new_cert("KOVRA test server", out.key.get());
  X509_set_issuer_name(out.cert.get(), X509_get_subject_name(ca_.cert.get()));
  add_extension(out.cert.get(), ca_.cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(out.cert.get(), ca_.cert.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(out.cert.get(), ca_.cert.get(), NID_ext_key_usage, "serverAuth");
  add_extension(out.cert.get(), ca_.cert.get(), NID_subject_key_identifier, "hash");
  add_extension(out.cert.get(), ca_.cert.get(), NID_authority_key_identifier, "keyid:always");
  add_extension(out.cert.get(), ca_.cert.get(), NID_subject_alt_name, alt_names.c_str());
  check(X509_sign(out.cert.get(), ca_.key.get(), EVP_sha256()) > 0,
        "signing the server certificate");
  return out;
}

}  // namespace kovra::test
