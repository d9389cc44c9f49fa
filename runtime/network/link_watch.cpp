/*
 * Samples the counters of the interface that leads to the game server during one game run and
 * reduces them to a summary. watch_link drives a LinkHistory of its own: a pass checks the run,
 * looks the interface up when that is due, reads the counters of the adopted adapter and pushes a
 * reading. The coordinator's state is touched only inside with_areas, and publish follows once a
 * change was made there.
 */
#include "runtime/network/link_watch.h"

#include <vector>

#include "core/json/log_form.h"
#include "core/snapshot/checkup_json.h"
#include "runtime/async/waits.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/network_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/ops/blocking_jobs.h"

namespace kovra::runtime {

std::optional<std::string> LinkHistory::adopt(std::optional<std::string> found, std::uint64_t now) {
  if (!found || found == adapter_) {
    return std::nullopt;
  }
  // Read before the assignment, which would hide whether an adapter was known. Look-ups of "12",
  // "12" and "7" give none, none and then a line, with switches_ at 1.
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

void LinkHistory::push(std::optional<core::LinkSample> sample, std::uint64_t now) {
  // At the cap the oldest reading goes, and trimmed_ stays set for the rest of the watch. Markers
  // count towards the cap too.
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
    // Readings dropped at the cap count as a gap even where the remaining ones are unbroken. The
    // switch count comes from the history because a marker may also stand for a failed read.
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

bool run_goes_on(const GameState& game, std::uint64_t run) {
  return game.game_run_counter == run && game.game_run.has_value();
}

}  // namespace

asio::awaitable<void> watch_link(ConnectionPort port, std::uint64_t run) {
  const bool cleared = port.with_areas([&](ConnectionAreas& a) {
    if (a.game.game_run_counter != run) {
      return false;
    }
    a.network.last_link.reset();
    return true;
  });
  if (cleared) {
    port.publish();
  }
  const auto& relay = port.config().relay_address;
  // Chosen once for the whole watch: a server or relay setting changed during the game does not
  // move it.
  const std::optional<std::string> host =
      port.with_areas([&](const ConnectionAreas& a) -> std::optional<std::string> {
        const core::Server* server = effective_server(a.server_list, a.settings);
        if (server == nullptr) {
          return std::nullopt;
        }
        return a.settings.ru_relay && relay ? *relay : server->host;
      });
  if (!host) {
    co_return;
  }

  LinkHistory history;
  for (std::uint64_t passes = 0;; ++passes) {
    const bool goes_on =
        port.with_areas([&](const ConnectionAreas& a) { return run_goes_on(a.game, run); });
    if (!goes_on) {
      break;
    }
    if (passes % kLinkLookupEvery == 0) {
      auto lookup = run_link_interface_job(port.env(), port.platform(), *host);
      auto found = co_await std::move(lookup);
      if (found) {
        if (auto line = history.adopt(std::move(*found), port.wall().unix_now())) {
          port.log_line(*line);
        }
      }
    }
    // Stays empty without an adapter or after a failed read and is pushed all the same, so that
    // pass leaves a marker.
    std::optional<core::LinkSample> sample;
    if (history.adapter()) {
      auto read = run_link_sample_job(port.env(), port.platform(), *history.adapter());
      auto counters = co_await std::move(read);
      if (counters) {
        sample = std::move(*counters);
      }
    }
    history.push(std::move(sample), port.wall().unix_now());
    auto pause = async::sleep_or_cancel(port.clock(), port.cancel(), kLinkSamplePeriod);
    const auto waited = co_await std::move(pause);
    if (waited == async::WaitResult::Cancelled) {
      co_return;
    }
  }

  if (!history.adapter()) {
    port.log_line("link during the game: the adapter to the server is unknown");
  }
  const auto summary = history.summary();
  if (!summary) {
    co_return;
  }
  port.log_line("link during the game: " + link_summary_text(*summary));
  const bool stored = port.with_areas([&](ConnectionAreas& a) {
    // The loop also ends when a newer run starts, and an old summary must not land in that run's
    // last_link.
    if (a.game.game_run_counter != run) {
      return false;
    }
    a.network.last_link = summary;
    return true;
  });
  if (stored) {
    port.publish();
  }
}

}  // namespace kovra::runtime
