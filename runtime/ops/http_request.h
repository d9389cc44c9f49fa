#pragma once

// The asynchronous HTTPS request: the platform's request raced against the coordinator's cancel
// signal. It does not take a thread of the blocking pool (a slow download must not starve file and
// process work); each request has a short-lived thread of its own for the network stack.

#include <memory>

#include <asio/awaitable.hpp>

#include "platform/net/http.h"
#include "runtime/async/cancel_signal.h"

namespace kovra::runtime {

// Answered, failed or cancelled. Raising the signal while the request is in flight ends it at once
// as cancelled and drops its connection; a signal already raised sends nothing. A waiter that gives
// up (a deadline won an enclosing race) also stops the request, so no connection outlives it.
[[nodiscard]] asio::awaitable<platform::HttpOutcome> http_request(
    std::shared_ptr<platform::HttpClient> client, platform::HttpRequest request,
    async::CancelSignal cancel);

}  // namespace kovra::runtime
