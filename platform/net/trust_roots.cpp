#include "platform/net/trust_roots.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "platform/storage/files.h"

namespace kovra::platform {

void X509Free::operator()(X509* cert) const {
  X509_free(cert);
}

void X509CrlFree::operator()(X509_CRL* crl) const {
  X509_CRL_free(crl);
}

TrustRoots::TrustRoots(RootSource source, std::vector<X509Ptr> extra)
    : source_(std::move(source)), extra_(std::move(extra)) {}

std::shared_ptr<const TrustRoots::Parsed> TrustRoots::file_certificates(
    const std::filesystem::path& file, std::int64_t now_ns, bool& read) {
  // The stamp is taken before the read: a change meanwhile leaves a stamp that differs.
  const std::optional<FileStamp> stamp = file_stamp(file);
  if (!stamp)
    return nullptr;
  {
    const std::lock_guard lock(mutex_);
    if (kept_ && kept_->settled && kept_->stamp == *stamp)
      return kept_->parsed;
  }
  // libcurl's own loader, so that the file yields exactly what libcurl would take from it.
  const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> scratch(X509_STORE_new(),
                                                                        &X509_STORE_free);
  if (!scratch || X509_STORE_load_file(scratch.get(), path_text(file).c_str()) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  auto parsed = std::make_shared<Parsed>();
  const STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(scratch.get());
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
    const X509_OBJECT* object = sk_X509_OBJECT_value(objects, i);
    if (X509* cert = X509_OBJECT_get0_X509(object); cert != nullptr && X509_up_ref(cert) == 1)
      parsed->certs.emplace_back(cert);
    if (X509_CRL* crl = X509_OBJECT_get0_X509_CRL(object);
        crl != nullptr && X509_CRL_up_ref(crl) == 1) {
      parsed->crls.emplace_back(crl);
    }
  }
  read = true;
  const std::lock_guard lock(mutex_);
  kept_ = Kept{.stamp = *stamp,
               .settled = stamp_settled(*stamp, now_ns),
               .read_ns = now_ns,
               .parsed = parsed};
  return parsed;
}

std::expected<std::shared_ptr<const TrustRoots::Parsed>, std::string>
TrustRoots::store_certificates(const RootStores& stores, std::int64_t now_ns, bool& read) {
  {
    const std::lock_guard lock(mutex_);
    if (kept_ && now_ns >= kept_->read_ns && now_ns - kept_->read_ns < stores.refresh.count())
      return kept_->parsed;
  }
  std::expected<std::vector<X509Ptr>, std::string> certs = stores.read();
  if (!certs)
    return std::unexpected(std::move(certs.error()));
  auto parsed = std::make_shared<Parsed>();
  parsed->certs = std::move(*certs);
  read = true;
  const std::lock_guard lock(mutex_);
  kept_ = Kept{.stamp = {}, .settled = false, .read_ns = now_ns, .parsed = parsed};
  return parsed;
}

std::expected<void, std::string> TrustRoots::fill_from(const RootFiles& files, X509_STORE* store,
                                                       std::int64_t now_ns, Filled& filled) {
  if (files.file) {
    const std::shared_ptr<const Parsed> parsed =
        file_certificates(*files.file, now_ns, filled.read);
    if (!parsed)
      return std::unexpected("error setting certificate file: " + path_text(*files.file));
    for (const X509Ptr& cert : parsed->certs)
      X509_STORE_add_cert(store, cert.get());
    for (const X509CrlPtr& crl : parsed->crls)
      X509_STORE_add_crl(store, crl.get());
  }
  // The folder is looked into only for an issuer the store lacks, each time anew.
  if (files.folder && X509_STORE_load_path(store, path_text(*files.folder).c_str()) != 1) {
    ERR_clear_error();
    return std::unexpected("error setting certificate path: " + path_text(*files.folder));
  }
  return {};
}

std::expected<void, std::string> TrustRoots::fill_from(const RootStores& stores, X509_STORE* store,
                                                       std::int64_t now_ns, Filled& filled) {
  const auto parsed = store_certificates(stores, now_ns, filled.read);
  if (!parsed)
    return std::unexpected(parsed.error());
  for (const X509Ptr& cert : (*parsed)->certs)
    X509_STORE_add_cert(store, cert.get());
  return {};
}

std::expected<TrustRoots::Filled, std::string> TrustRoots::fill(X509_STORE* store,
                                                                std::int64_t now_ns) {
  Filled filled;
  const auto from_source = std::visit(
      [&](const auto& source) { return fill_from(source, store, now_ns, filled); }, source_);
  if (!from_source)
    return std::unexpected(from_source.error());
  for (const X509Ptr& cert : extra_)
    X509_STORE_add_cert(store, cert.get());
  return filled;
}

}  // namespace kovra::platform
