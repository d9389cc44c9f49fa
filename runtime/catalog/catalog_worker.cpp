/*
 * Runs one catalog round. fetch_and_store() downloads the catalog and its signature, has the port
 * store the pair, and turns a failed fetch or store into a PassportFetchStatus, so failures and
 * successes travel in one result. run_catalog_round() applies that result to the server list's
 * flags first, because whether they changed decides both the log line and, for a failed round,
 * whether anything is published.
 */
#include "runtime/catalog/catalog_worker.h"

#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/ops/round_joins.h"

#include <fmt/format.h>

#include <utility>

namespace kovra::runtime {

namespace {

constexpr std::string_view kNotOnHostText = "not on the CDN";

CatalogRoundResult catalog_fetch_failed(std::string text) {
  return PassportFetchStatus{PassportFetchStatus::FetchFailed{std::move(text)}};
}

// The fetches' outcome: the download to judge, or the round's failure. The catalog's own error
// comes first, then the signature's, then a missing document.
std::expected<platform::SignedFile, CatalogRoundResult> downloaded_pair(
    std::expected<OptionalDocument, std::string> body,
    std::expected<OptionalDocument, std::string> signature) {
  if (!body) {
    return std::unexpected(catalog_fetch_failed(std::move(body.error())));
  }
  if (!signature) {
    return std::unexpected(catalog_fetch_failed(std::move(signature.error())));
  }
  // Both fetches succeeded here, but either may still hold an empty optional, meaning the document
  // was absent; the double dereference below relies on this check.
  if (!*body || !*signature) {
    return std::unexpected(catalog_fetch_failed(std::string(kNotOnHostText)));
  }
  return platform::SignedFile{std::move(**body), std::move(**signature)};
}

asio::awaitable<CatalogRoundResult> fetch_and_store(CatalogPort port) {
  // Dereferenced without a check, so a round may run only when catalog_worker_enabled() is true.
  const std::string& catalog_url = *port.config().catalog_url;
  const std::string signature_url = fmt::format("{}.sig", catalog_url);
  auto body = port.fetch_document(catalog_url, kCatalogBodyLimit);
  auto signature = port.fetch_document(signature_url, kSignatureBodyLimit);
  auto both = fetch_with_signature(std::move(body), std::move(signature));
  auto fetched = co_await std::move(both);
  auto download = downloaded_pair(std::move(fetched.first), std::move(fetched.second));
  if (!download) {
    co_return std::move(download.error());
  }
  auto storing = port.store_catalog(std::move(*download));
  OpResult<CatalogStoreResult> stored = co_await std::move(storing);
  if (!stored) {
    co_return catalog_fetch_failed(std::move(stored.error().text));
  }
  co_return std::move(*stored);
}

}  // namespace

bool catalog_worker_enabled(const CoordinatorConfig& config) {
  return config.catalog_url.has_value() && !config.document_keys.empty();
}

bool catalog_round_good(const CatalogRoundResult& result) {
  return !std::holds_alternative<PassportFetchStatus>(result);
}

bool apply_catalog_flags(ServerListState& server_list, const CatalogRoundResult& result) {
  const bool good = catalog_round_good(result);
  // Starts from the old value, so a failure other than NewerFormat, such as a broken download,
  // leaves the flag as the last conclusive round set it.
  bool newer = server_list.catalog_newer_format;
  if (good) {
    newer = false;
  } else if (std::holds_alternative<PassportFetchStatus::NewerFormat>(
                 std::get<PassportFetchStatus>(result).value)) {
    newer = true;
  }
  // catalog_outdated is stored as !good, so good == catalog_outdated means it is about to flip:
  // good with outdated true is a change, good with outdated false is not. Must be computed before
  // the two assignments below.
  const bool changed =
      good == server_list.catalog_outdated || newer != server_list.catalog_newer_format;
  server_list.catalog_outdated = !good;
  server_list.catalog_newer_format = newer;
  return changed;
}

std::optional<std::string> catalog_round_line(const CatalogRoundResult& result, bool changed) {
  if (const auto* stored = std::get_if<CatalogStored>(&result)) {
    return fmt::format("catalog: downloaded revision {}", stored->revision);
  }
  // Keeps repeated outcomes quiet: the first failed fetch after a good round sets catalog_outdated
  // and is logged, the next one changes no flag and gives no line. A stored revision is logged
  // above regardless.
  if (!changed) {
    return std::nullopt;
  }
  if (const auto* status = std::get_if<PassportFetchStatus>(&result)) {
    return fmt::format("catalog: not fetched from the CDN: {}", display_text(*status));
  }
  return std::string("catalog: up to date with the CDN");
}

asio::awaitable<bool> run_catalog_round(CatalogPort port) {
  auto fetching = fetch_and_store(port);
  const CatalogRoundResult result = co_await std::move(fetching);
  const bool good = catalog_round_good(result);
  const bool changed = port.with_areas(
      [&](const CatalogAreas& areas) { return apply_catalog_flags(areas.server_list, result); });
  if (auto line = catalog_round_line(result, changed)) {
    port.log_line(*line);
  }
  if (std::holds_alternative<CatalogStored>(result)) {
    // The list is rebuilt from the kept file; a failed reload is the next readiness round's.
    co_await port.reload_server_list();
  }
  // A good round publishes and wakes readiness even with both flags unchanged, since a new
  // revision may have been stored; a repeated failure does neither.
  if (changed || good) {
    port.publish();
    port.wake_readiness();
  }
  co_return good;
}

}  // namespace kovra::runtime
