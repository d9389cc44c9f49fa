#pragma once

// The reads that reach the network: a document from the data host, Workshop item details and the
// two game-server queries. Unlike the other reads they watch the coordinator's cancel signal and
// keep the last attempt's error text, so that their callers can report it.

#include "platform/net/a2s.h"
#include "platform/steam/workshop_details.h"
#include "runtime/ops/call_site_run.h"

#include <asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

// A document: absent (the host answered 404) or its body.
using OptionalDocument = std::optional<std::string>;

// One GET of the address, no retry: absent for 404, the body for 2xx, otherwise the attempt's
// error ("HTTP {}", "larger than {} bytes", the client's or the transport's text). With
// `public_address_only`, a connection to this computer or a private network is refused.
[[nodiscard]] asio::awaitable<std::expected<OptionalDocument, std::string>> http_get_attempt(
    ContextRef ctx, std::string url, std::uint64_t limit, CancelSignal cancel,
    bool public_address_only = false);

// The GET under the document policy and the coordinator's signal.
[[nodiscard]] asio::awaitable<RetryOutcome<OptionalDocument, std::string>> http_get_optional(
    async::AsyncEnv env, ContextRef ctx, CancelSignal cancel, std::string url, std::uint64_t limit,
    bool public_address_only = false);

// Workshop item details; no table from curl is the error "no answer".
[[nodiscard]] asio::awaitable<RetryOutcome<platform::WorkshopDetailsMap, std::string>>
retry_fetch_workshop_details(async::AsyncEnv env, ContextRef ctx, CancelSignal cancel,
                             std::vector<std::string> ids);

[[nodiscard]] asio::awaitable<RetryOutcome<platform::ServerModList, std::string>>
retry_query_server_rules(async::AsyncEnv env, ContextRef ctx, CancelSignal cancel, std::string host,
                         std::uint16_t port);

[[nodiscard]] asio::awaitable<RetryOutcome<platform::A2sInfo, std::string>> retry_query_server_info(
    async::AsyncEnv env, ContextRef ctx, CancelSignal cancel, std::string host, std::uint16_t port);

}  // namespace kovra::runtime
