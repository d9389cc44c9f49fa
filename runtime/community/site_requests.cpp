/*
 * Sends requests to the community site under a deadline and uses them to confirm which account the
 * stored key belongs to. A confirmation claims its turn under the state lock by clearing the due
 * time, runs its requests outside that lock, then locks again to store the result. Because the key
 * can change in between, the sign-in counter taken with the claim is compared before the result is
 * written, and a result for an older counter is discarded. Success and failure each set the next
 * due time, while a refused key signs the player out.
 */
#include "runtime/community/site_requests.h"

#include "core/community/news_covers.h"
#include "core/community/signin.h"
#include "runtime/async/spawn.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/sign_in_state.h"
#include "runtime/ops/blocking_jobs.h"
#include "runtime/ops/http_request.h"

#include <fmt/format.h>

#include <utility>
#include <variant>

namespace kovra::runtime {

namespace {

constexpr std::string_view kKeyRejectedLine =
    "steam sign-in: the site no longer accepts the key; signed out";

// A refused key arrives as status 401 with no body, not as an error, so that readers can tell it
// from a request that never got an answer.
std::expected<SiteAnswer, std::string> site_answer_of(platform::HttpOutcome outcome) {
  if (auto* answer = std::get_if<platform::HttpAnswer>(&outcome)) {
    SiteAnswer out{.status = answer->status, .body = {}};
    if (answer->status >= 200 && answer->status <= 299) {
      out.body = std::move(answer->body);
    }
    return out;
  }
  if (auto* failed = std::get_if<platform::HttpFailed>(&outcome)) {
    return std::unexpected(std::move(failed->text));
  }
  return std::unexpected(std::string("cancelled"));
}

// The avatar as a data address: the cached pair when the address is the one fetched before, else a
// fresh fetch. Any failure is simply no avatar.
asio::awaitable<std::optional<std::pair<std::string, std::string>>> find_avatar(
    AccountPort port, std::optional<std::string> address) {
  if (!address) {
    co_return std::nullopt;
  }
  auto cached = port.with_areas([](const AccountAreas& a) { return a.sign_in_key.account; });
  if (cached && cached->first == *address) {
    co_return cached;
  }
  auto fetching = port.fetch_document(*address, kAvatarLimit);
  const auto fetched = co_await std::move(fetching);
  if (!fetched || !*fetched) {
    co_return std::nullopt;
  }
  auto data = core::image_data_url(**fetched);
  if (!data) {
    co_return std::nullopt;
  }
  co_return std::pair<std::string, std::string>{*address, std::move(*data)};
}

void confirmation_failed(const AccountPort& port, std::uint64_t generation) {
  report_site_failure(
      port, port.config().site_refresh_retry,
      [&](AccountAreas& a) -> std::optional<SiteJobRecord> {
        auto& record = a.sign_in_key;
        // The failure belongs to a key replaced meanwhile; returning nothing leaves the new key's
        // schedule and account untouched.
        if (record.sign_in_counter != generation) {
          return std::nullopt;
        }
        // The avatar stays cached: the next success with the same address needs no fetch.
        const bool shown = record.site_account.has_value();
        // Must follow the read of `shown`, which would otherwise be false and leave the old
        // account in the published snapshot.
        record.site_account.reset();
        return SiteJobRecord{&record.confirm_due, &record.confirm_failure_reported, shown};
      },
      "steam sign-in: the site did not confirm the account; asking again later");
}

// Takes the port by value so the detached task holds its own, independent of the reference given
// to spawn_signin_confirm.
asio::awaitable<void> signin_confirm_task(AccountPort port) {
  co_await confirm_account(std::move(port));
}

}  // namespace

void report_site_failure(const AccountPort& port, async::Clock::duration retry,
                         const std::function<std::optional<SiteJobRecord>(AccountAreas&)>& drop,
                         std::string_view line) {
  struct Failure {
    bool applied = false;
    bool shown = false;
    bool reported_before = false;
  };
  const auto retry_at = port.clock().now() + retry;
  const auto failure = port.with_areas([&](AccountAreas& a) {
    // The record holds pointers into the locked state, so they are used only inside this callback.
    const auto record = drop(a);
    if (!record) {
      return Failure{};
    }
    *record->next_try = retry_at;
    // The exchange returns the old flag while setting it: the first failure gives false and is
    // logged, later ones give true and stay silent until a success clears the flag.
    return Failure{true, record->shown, std::exchange(*record->failure_reported, true)};
  });
  if (!failure.applied) {
    return;
  }
  if (failure.shown) {
    port.publish();
  }
  if (!failure.reported_before) {
    port.log_line(line);
  }
}

asio::awaitable<std::expected<SiteAnswer, std::string>> site_request(AccountPort port,
                                                                     SiteRequest request) {
  const auto& client = port.context().http();
  if (!client) {
    co_return std::unexpected(client.error());
  }
  platform::HttpRequest http{.url = std::move(request.address),
                             .post = request.post,
                             .key = std::move(request.key),
                             .body = std::move(request.body),
                             .limit = request.limit};
  auto send = http_request(*client, std::move(http), port.cancel());
  // The clock holds a deadline that would overflow at its largest instant: no deadline.
  auto raced =
      co_await async::run_or_cancel(port.clock(), port.cancel(), request.deadline, std::move(send));
  switch (raced.kind()) {
    case async::Raced<platform::HttpOutcome>::Kind::Value:
      co_return site_answer_of(std::move(raced.get()));
    case async::Raced<platform::HttpOutcome>::Kind::TimedOut:
      co_return std::unexpected(std::string("timed out"));
    case async::Raced<platform::HttpOutcome>::Kind::Cancelled:
      break;
  }
  co_return std::unexpected(std::string("cancelled"));
}

asio::awaitable<std::optional<SiteAnswer>> authorized_site_get(
    AccountPort port, std::string address, std::string key, std::uint64_t limit,
    std::function<void(const std::string&)> failed) {
  SiteRequest request{.address = std::move(address),
                      .key = std::move(key),
                      .body = std::nullopt,
                      .limit = limit,
                      .post = false,
                      .deadline = kSiteRequestDeadline};
  auto asking = site_request(std::move(port), std::move(request));
  auto answer = co_await std::move(asking);
  if (!answer) {
    failed(answer.error());
    co_return std::nullopt;
  }
  co_return std::move(*answer);
}

asio::awaitable<std::expected<void, std::string>> store_signin_key(AccountPort port,
                                                                   std::optional<std::string> key) {
  auto job = run_store_signin_key_job(port.env(), port.platform(), std::move(key));
  co_return co_await std::move(job);
}

asio::awaitable<void> drop_rejected_key(AccountPort port, std::uint64_t generation) {
  // The guard lives to the end of the coroutine, so the key's removal from the state and from disk
  // happen under one hold of the sign-in lock.
  auto locking = port.lock_signin();
  auto guard = co_await std::move(locking);
  if (!guard) {
    co_return;
  }
  const auto now = port.clock().now();
  const bool dropped = port.change_sign_in([&](SignInRecord& record) {
    // Checked after the wait for the lock, since a new sign-in may have finished during it. If the
    // refused request went out under counter 4 and the counter is now 5, the refusal says nothing
    // about the current key, which stays.
    if (record.sign_in_counter != generation) {
      return false;
    }
    set_signin_key(record, std::nullopt, now);
    return true;
  });
  if (!dropped) {
    co_return;
  }
  port.log_line(kKeyRejectedLine);
  port.publish();
  auto removing = store_signin_key(port, std::nullopt);
  const auto removed = co_await std::move(removing);
  if (!removed) {
    port.log_line(fmt::format("steam sign-in: key file not removed: {}", removed.error()));
  }
}

asio::awaitable<void> confirm_account(AccountPort port) {
  const auto& site = port.config().site_url;
  if (!site) {
    co_return;
  }
  const auto now = port.clock().now();
  auto claimed = port.with_areas([&](AccountAreas& a) -> std::optional<CurrentSigninKey> {
    auto& record = a.sign_in_key;
    // An empty due time means no pass may start, either because none is planned or because one is
    // running.
    if (!record.key || !record.confirm_due || *record.confirm_due > now) {
      return std::nullopt;
    }
    record.confirm_due.reset();  // a second pass finds nothing due while this one runs
    return current_signin_key(record);
  });
  if (!claimed) {
    co_return;
  }
  // Copied first because the claim is moved into the request below, while the failure callback and
  // the final check still need the counter.
  const auto generation = claimed->counter;
  auto asking =
      read_site_document(port, core::auth_me_path(*site), std::move(*claimed),
                         kSiteSmallAnswerLimit, &core::read_signin_answer,
                         [&](const std::string&) { confirmation_failed(port, generation); });
  const std::optional<core::SiteAccount> account = co_await std::move(asking);
  if (!account) {
    co_return;
  }
  auto finding = find_avatar(port, account->avatar);
  auto avatar = co_await std::move(finding);
  // Taken after the avatar fetch, so the period runs from the end of the work: a pass begun at
  // second 0 and done at second 8 with a period of 600 is due again at 608.
  const auto done = port.clock().now();
  struct Stored {
    bool applied = false;
    bool had_account = false;
  };
  const auto stored = port.with_areas([&](AccountAreas& a) {
    auto& record = a.sign_in_key;
    if (record.sign_in_counter != generation) {
      return Stored{};
    }
    const bool had = record.site_account.has_value();
    record.site_account = *account;
    // An empty result overwrites the cached pair too, so a failed avatar fetch is tried again at
    // the next confirmation.
    record.account = std::move(avatar);
    record.confirm_failure_reported = false;
    record.confirm_due = done + port.config().site_refresh_period;
    return Stored{true, had};
  });
  if (!stored.applied) {
    co_return;
  }
  // Routine confirmations stay out of the log; the line returns after a failure, which had dropped
  // the account.
  if (!stored.had_account) {
    port.log_line("steam sign-in: account confirmed by the site");
  }
  port.publish();
}

void spawn_signin_confirm(const AccountPort& port, const asio::any_io_executor& ex) {
  async::spawn(ex, signin_confirm_task(port), "steam sign-in: account confirmation",
               port.fault_log());
}

}  // namespace kovra::runtime
