/*
 * Follows the network adapter towards the server during one game run. watch_link samples the
 * adapter's counters into a LinkHistory of its own, looks the adapter up again every few passes,
 * and at the run's end logs, stores and publishes the summary. The run number is compared before
 * the stored link is touched, so a late watcher can't overwrite a newer run's.
 */
#include "runtime/community/link_watch.h"

#include <vector>

#include "core/json/log_form.h"
#include "core/snapshot/checkup_json.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/coordinator_state.h"
#include "runtime/coordinator/snapshot_publishing.h"
#include "runtime/ops/blocking_jobs.h"

namespace kovra::runtime {

// Returns a line only for a change between two known adapters: none to A and A to A are silent, A
// to B counts a switch. A lookup that found nothing keeps the former adapter.
std::optional<std::string> LinkHistory::adopt(std::optional<std::string> found, std::uint64_t now) {
  if (!found || found == adapter_) {
    return std::nullopt;
  }
  const bool first = !adapter_;
  adapter_ = std::move(found);
  if (first) {
    return std::nullopt;
  }
  ++switches_;
  // Counters of two interfaces must never be compared.
  push(std::nullopt, now);
  std::string line = "link during the game: now through ";
  core::append_log_form(line, adapter_);
  return line;
}

// An empty sample is stored as well, as a break in the series. At the cap the oldest reading makes
// room.
void LinkHistory::push(std::optional<core::LinkSample> sample, std::uint64_t now) {
  if (readings_.size() >= kLinkHistoryCap) {
    readings_.pop_front();
    trimmed_ = true;
  }
  readings_.push_back(core::LinkReading{now, std::move(sample)});
}

std::optional<core::LinkSummary> LinkHistory::summary() const {
  const std::vector<core::LinkReading> readings(readings_.begin(), readings_.end());
  auto summary = core::summarize_link_samples(readings);
  if (summary) {
    // Dropped readings mean the summary no longer covers the whole run, so it counts as having
    // gaps.
    summary->gaps = summary->gaps || trimmed_;
    summary->switches = switches_;
  }
  return summary;
}

std::string link_summary_text(const core::LinkSummary& summary) {
  std::string text;
  core::append_log_form(text, summary);
  return text;
}

namespace {

// The counter rules out a newer run; the second test catches a run that is over while the counter
// still shows its number.
bool run_goes_on(const CoordinatorState& state, std::uint64_t run) {
  return state.game.game_run_counter == run && state.game.game_run.has_value();
}

}  // namespace

asio::awaitable<void> watch_link(std::shared_ptr<Coordinator> coordinator, std::uint64_t run) {
  Coordinator& c = *coordinator;
  const bool cleared = c.with_state([&](CoordinatorState& state) {
    if (state.game.game_run_counter != run) {
      return false;
    }
    state.network.last_link.reset();
    return true;
  });
  if (cleared) {
    publish_snapshot(c);
  }
  // Chosen once: a server selected later doesn't change what this watch follows.
  const std::optional<std::string> host =
      c.with_state([&](const CoordinatorState& state) -> std::optional<std::string> {
        const core::Server* server = effective_server(state);
        if (server == nullptr) {
          return std::nullopt;
        }
        return state.settings.ru_relay && c.config.relay_address ? *c.config.relay_address
                                                                 : server->host;
      });
  if (!host) {
    co_return;
  }

  LinkHistory history;
  for (std::uint64_t passes = 0;; ++passes) {
    const bool goes_on =
        c.with_state([&](const CoordinatorState& state) { return run_goes_on(state, run); });
    if (!goes_on) {
      break;
    }
    // Pass 0 always looks the adapter up, so sampling can begin in the same pass.
    if (passes % kLinkLookupEvery == 0) {
      auto lookup = run_link_interface_job(c.env, c.platform, *host);
      auto found = co_await std::move(lookup);
      if (found) {
        if (auto line = history.adopt(std::move(*found), c.wall().unix_now())) {
          c.log_line(*line);
        }
      }
    }
    std::optional<core::LinkSample> sample;
    if (history.adapter()) {
      auto read = run_link_sample_job(c.env, c.platform, *history.adapter());
      auto counters = co_await std::move(read);
      if (counters) {
        sample = std::move(*counters);
      }
    }
    history.push(std::move(sample), c.wall().unix_now());
    auto pause = async::sleep_or_cancel(c.clock(), c.cancel, kLinkSamplePeriod);
    const auto waited = co_await std::move(pause);
    // Cancellation ends the watch without a summary; only the end of the run leads to one.
    if (waited == async::WaitResult::Cancelled) {
      co_return;
    }
  }

  if (!history.adapter()) {
    c.log_line("link during the game: the adapter to the server is unknown");
  }
  const auto summary = history.summary();
  if (!summary) {
    co_return;
  }
  c.log_line("link during the game: " + link_summary_text(*summary));
  // The run is over here, so only its number is tested. A newer run has its own watcher, which
  // clears the link at its start.
  const bool stored = c.with_state([&](CoordinatorState& state) {
    if (state.game.game_run_counter != run) {
      return false;
    }
    state.network.last_link = summary;
    return true;
  });
  if (stored) {
    publish_snapshot(c);
  }
}

}  // namespace kovra::runtime
