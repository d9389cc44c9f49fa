#pragma once

// What every user of the community-site key shares: one request to the site under a deadline, the
// key file, the account confirmation and the sign-out when the site rejects the key.

#include "runtime/async/clock.h"
#include "runtime/community/account_port.h"
#include "runtime/coordinator/state/sign_in_state.h"

#include <fmt/format.h>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kovra::runtime {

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
void report_site_failure(const AccountPort& port, async::Clock::duration retry,
                         const std::function<std::optional<SiteJobRecord>(AccountAreas&)>& drop,
                         std::string_view line);

// The answer, or why none came: "timed out" past the deadline, "cancelled" on the coordinator's
// cancel signal, else the HTTP layer's text.
[[nodiscard]] asio::awaitable<std::expected<SiteAnswer, std::string>> site_request(
    AccountPort port, SiteRequest request);

// A GET of the site with the key as bearer, under the site's deadline. When no answer came,
// `failed` is given why and the result is none.
[[nodiscard]] asio::awaitable<std::optional<SiteAnswer>> authorized_site_get(
    AccountPort port, std::string address, std::string key, std::uint64_t limit,
    std::function<void(const std::string&)> failed);

// Writes "signin.key", or removes it without a key (a missing file is no error). The error's
// display text when it fails.
[[nodiscard]] asio::awaitable<std::expected<void, std::string>> store_signin_key(
    AccountPort port, std::optional<std::string> key);

// The site no longer accepts the key sent under `generation`: signs out and removes the key file,
// unless the key changed meanwhile.
[[nodiscard]] asio::awaitable<void> drop_rejected_key(AccountPort port, std::uint64_t generation);

// The document a site answer reads as, beside the key's refusal and a failure.
template <class Answer>
using SiteDocument = std::variant_alternative_t<0, decltype(Answer::value)>;

// A periodic job's read of the site under the player's key: `read` makes the job's document of the
// answer's status and body. None when no answer came or it did not read (`failed` is told why: the
// request's failure, or "HTTP {status}"), or when the site no longer takes the key, which is then
// dropped unless it changed meanwhile (drop_rejected_key).
template <class Answer>
[[nodiscard]] asio::awaitable<std::optional<SiteDocument<Answer>>> read_site_document(
    AccountPort port, std::string address, CurrentSigninKey key, std::uint64_t limit,
    Answer (*read)(std::uint16_t, std::string_view),
    std::function<void(const std::string&)> failed) {
  // Every site document reads as itself, the key's refusal (status 401) or a failure.
  static_assert(std::variant_size_v<decltype(Answer::value)> == 3);
  auto asking = authorized_site_get(port, std::move(address), std::move(key.key), limit, failed);
  const std::optional<SiteAnswer> answer = co_await std::move(asking);
  if (!answer) {
    co_return std::nullopt;
  }
  Answer read_answer = read(answer->status, answer->body);
  if (auto* document = std::get_if<0>(&read_answer.value)) {
    co_return std::move(*document);
  }
  if (read_answer.value.index() == 1) {
    auto dropping = drop_rejected_key(port, key.counter);
    co_await std::move(dropping);
    co_return std::nullopt;
  }
  failed(fmt::format("HTTP {}", answer->status));
  co_return std::nullopt;
}

// One confirmation pass: asks the site which account the key belongs to, when due.
[[nodiscard]] asio::awaitable<void> confirm_account(AccountPort port);

// Starts one confirmation pass as a task of its own.
void spawn_signin_confirm(const AccountPort& port, const asio::any_io_executor& ex);

}  // namespace kovra::runtime
