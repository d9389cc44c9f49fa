#pragma once

// Preparations before something long-lived starts: the random material of a sign-in, the local
// listener the browser comes back to, and the download helper child. Their values are live
// things; one that arrives after the limit is dropped with the job's value (the listener closes,
// the helper's child is stopped).

#include "platform/net/signin_callback.h"
#include "platform/steam/workshop_helper.h"
#include "runtime/ops/call_site_run.h"

#include <asio/awaitable.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

using RandomBytes = std::array<std::uint8_t, 64>;

// Each gives its value, or the failure with its kind: the platform's error as its display text
// ("no system randomness"), the limit, or a cancelled call.
[[nodiscard]] asio::awaitable<OpResult<RandomBytes>> retry_fill_random(async::AsyncEnv env,
                                                                       ContextRef ctx);
[[nodiscard]] asio::awaitable<OpResult<std::shared_ptr<platform::LoopbackListener>>>
retry_bind_loopback_listener(async::AsyncEnv env, ContextRef ctx);
[[nodiscard]] asio::awaitable<OpResult<std::shared_ptr<platform::WorkshopHelper>>>
retry_start_workshop_helper(async::AsyncEnv env, ContextRef ctx, std::filesystem::path steam_dir,
                            std::vector<std::string> ids);

}  // namespace kovra::runtime
