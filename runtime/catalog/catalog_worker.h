#pragma once

// The catalog loop's work: fetch the signed server list and its signature from the data host, have
// it judged and kept, keep the two catalog flags that the screen shows, and tell the readiness loop
// when the list may have changed.

#include "runtime/catalog/catalog_port.h"
#include "runtime/coordinator/documents/catalog_commit.h"

#include <asio/awaitable.hpp>

#include <optional>
#include <string>
#include <variant>

namespace kovra::runtime {

struct CoordinatorConfig;
struct ServerListState;

// Without a catalog address or a trusted key the loop never runs a round.
[[nodiscard]] bool catalog_worker_enabled(const CoordinatorConfig& config);

// What one round came to: a kept new revision, a catalog no newer than the kept one, or why not.
using CatalogRoundResult = CatalogStoreResult;

// Whether the round's result counts as good (the catalog was verified).
[[nodiscard]] bool catalog_round_good(const CatalogRoundResult& result);

// Applies a round's result to the two flags (the caller holds the state lock): whether either flag
// changed.
[[nodiscard]] bool apply_catalog_flags(ServerListState& server_list,
                                       const CatalogRoundResult& result);

// The line a round logs: none when nothing is worth telling.
[[nodiscard]] std::optional<std::string> catalog_round_line(const CatalogRoundResult& result,
                                                            bool changed);

// One round: fetch both documents, judge and keep, store the flags, log, reload the list after a
// new revision, publish and wake the readiness loop when something changed or the round was good.
// Whether the round was good (the next one comes after the long pause).
[[nodiscard]] asio::awaitable<bool> run_catalog_round(CatalogPort port);

}  // namespace kovra::runtime
