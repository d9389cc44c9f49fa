#pragma once

// One game server's live information for the live-servers loop: wait for one of the loop's
// permits, ask the server for its info under the query's deadline, give the permit back. The job
// keeps no state and logs nothing; the loop applies the answers of a round together.

#include "core/records/user_config.h"
#include "core/snapshot/entries.h"
#include "runtime/async/counting_semaphore.h"
#include "runtime/ops/call_site_run.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace kovra::runtime {

// At most this many queries of one round run at a time.
inline constexpr std::size_t kLiveQueryPermits = 4;

struct LiveServerAnswer {
  core::Server entry;                 // the catalog entry the job was started for
  std::optional<core::A2sInfo> info;  // none: no answer in time, whatever the reason
  bool operator==(const LiveServerAnswer&) const = default;
};

// `host` is the address the loop chose for the round (the relay's, or the server's own); the port
// is the entry's query port. Nothing at all when the limiter was closed before a permit came.
[[nodiscard]] asio::awaitable<std::optional<LiveServerAnswer>> query_live_server(
    async::AsyncEnv env, ContextRef ctx, CancelSignal cancel,
    std::shared_ptr<async::CountingSemaphore> limiter, core::Server entry, std::string host);

}  // namespace kovra::runtime
