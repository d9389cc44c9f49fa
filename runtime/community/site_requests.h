#pragma once

// What every user of the community-site key shares: one request to the site under a deadline, the
// key file, the account confirmation and the sign-out when the site rejects the key.

#include "runtime/async/clock.h"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::runtime {

class Coordinator;
struct CoordinatorState;

// Limits and deadline of the site's requests: small answers for the key and the account, larger
// ones for the lists.
inline constexpr std::uint64_t kSiteSmallAnswerLimit = 16384;
inline constexpr std::uint64_t kSiteListAnswerLimit = 65536;
inline constexpr std::uint64_t kAvatarLimit = 131072;
inline constexpr auto kSiteRequestDeadline = std::chrono::seconds(25);

struct SiteRequest {
  std::string address;
  std::optional<std::string> key;   // sent as a bearer token
  std::optional<std::string> body;  // JSON text
  std::uint64_t limit = kSiteSmallAnswerLimit;
  bool post = false;
  async::Clock::duration deadline = kSiteRequestDeadline;
};

// Every status is an answer; outside 200 to 299 its body is empty.
struct SiteAnswer {
  std::uint16_t status = 0;
  std::string body;
};

// The parts of a periodic site job's record that a failure touches.
struct SiteJobRecord {
  std::optional<async::Clock::time_point>* next_try = nullptr;
  bool* failure_reported = nullptr;
  bool shown = false;  // the job dropped something the snapshot showed
};

// A periodic site job failed. Under the state lock `drop` finds the job's record, only while it
// still belongs to the key generation the request was sent with, and drops what the record showed;
// the next try comes `retry` from now. Then the snapshot is published when something shown was
// dropped, and `line` is logged for the first failure of a run only.
void report_site_failure(Coordinator& coordinator, async::Clock::duration retry,
                         const std::function<std::optional<SiteJobRecord>(CoordinatorState&)>& drop,
                         std::string_view line);

// The answer, or why none came: "timed out" past the deadline, "cancelled" on the coordinator's
// cancel signal, else the HTTP layer's text.
[[nodiscard]] asio::awaitable<std::expected<SiteAnswer, std::string>> site_request(
    std::shared_ptr<Coordinator> coordinator, SiteRequest request);

// A GET of the site with the key as bearer, under the site's deadline. When no answer came,
// `failed` is given why and the result is none.
[[nodiscard]] asio::awaitable<std::optional<SiteAnswer>> authorized_site_get(
    std::shared_ptr<Coordinator> coordinator, std::string address, std::string key,
    std::uint64_t limit, std::function<void(const std::string&)> failed);

// Writes "signin.key", or removes it without a key (a missing file is no error). The error's
// display text when it fails.
[[nodiscard]] asio::awaitable<std::expected<void, std::string>> store_signin_key(
    std::shared_ptr<Coordinator> coordinator, std::optional<std::string> key);

// The site no longer accepts the key sent under `generation`: signs out and removes the key file,
// unless the key changed meanwhile.
[[nodiscard]] asio::awaitable<void> drop_rejected_key(std::shared_ptr<Coordinator> coordinator,
                                                      std::uint64_t generation);

// One confirmation pass: asks the site which account the key belongs to, when due.
[[nodiscard]] asio::awaitable<void> confirm_account(std::shared_ptr<Coordinator> coordinator);

// Starts one confirmation pass as a task of its own.
void spawn_signin_confirm(const std::shared_ptr<Coordinator>& coordinator,
                          const asio::any_io_executor& ex);

}  // namespace kovra::runtime
