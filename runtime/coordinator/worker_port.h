#pragma once

// A worker's part of the coordinator. A worker (a loop's round, an operation it awaits) takes a
// port instead of the whole coordinator: the facilities every worker uses, and behind the state
// lock only the areas of the state its work reads or writes, named by an `Areas` record of
// references, for example
//
//   struct WeatherAreas {
//     InstanceDocsState& instance_docs;
//     const GameState& game;
//     static WeatherAreas of(CoordinatorState& s) { return {instance_docs_area(s), game_area(s)}; }
//   };
//
// A port of a group adds what only that group uses (a wake signal, an action lock) on top of
// `WorkerPort<Areas>`; a worker that reads and writes no area takes the facilities alone
// (`WorkerFacilities`). Holding a port keeps the coordinator alive, as a worker's coroutine must.

#include "platform/context/context.h"
#include "runtime/async/async_env.h"
#include "runtime/async/cancel_signal.h"
#include "runtime/async/spawn.h"
#include "runtime/coordinator/action_failures.h"
#include "runtime/coordinator/config/coordinator_config.h"
#include "runtime/coordinator/coordinator.h"
#include "runtime/coordinator/documents/programs_and_documents.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/state_areas.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kovra::runtime {

// The facilities every worker uses, without any area of the state.
class WorkerFacilities {
 public:
  // Implicit: whoever starts a worker holds the coordinator; the worker sees only its part.
  WorkerFacilities(std::shared_ptr<Coordinator> coordinator)  // NOLINT(google-explicit-constructor)
      : coordinator_(std::move(coordinator)) {}

  [[nodiscard]] const CoordinatorConfig& config() const { return coordinator_->config; }
  [[nodiscard]] const platform::PlatformContext& context() const { return coordinator_->context(); }
  [[nodiscard]] const std::shared_ptr<const platform::PlatformContext>& platform() const {
    return coordinator_->platform;
  }
  [[nodiscard]] const async::AsyncEnv& env() const { return coordinator_->env; }
  [[nodiscard]] async::Clock& clock() const { return coordinator_->clock(); }
  [[nodiscard]] const platform::WallClock& wall() const { return coordinator_->wall(); }
  [[nodiscard]] const async::CancelSignal& cancel() const { return coordinator_->cancel; }
  void log_line(std::string_view line) const { coordinator_->log_line(line); }
  // Time since the coordinator's creation, on the monotonic clock.
  [[nodiscard]] Duration uptime() const { return coordinator_->uptime(); }

  // Logs the failure of `action` and gives the problem answered for it (action_failed).
  [[nodiscard]] core::Problem action_failed(core::Action action, std::string detail) const {
    return runtime::action_failed(*coordinator_, action, std::move(detail));
  }
  [[nodiscard]] core::Problem action_failed_static(core::Action action,
                                                   std::string_view detail) const {
    return runtime::action_failed_static(*coordinator_, action, detail);
  }

  // Builds the snapshot from the state and sends it when it changed.
  void publish() const { publish_snapshot(*coordinator_); }

  // One document from the data host under the document policy and the coordinator's cancel
  // signal (fetch_document).
  [[nodiscard]] asio::awaitable<std::expected<OptionalDocument, std::string>> fetch_document(
      std::string_view address, std::uint64_t limit, bool public_address_only = false) const {
    return runtime::fetch_document(*coordinator_, address, limit, public_address_only);
  }

  // Asks the readiness loop for a round now.
  void wake_readiness() const { coordinator_->wake.signal(); }

  // The coordinator's log, for the faults of the tasks a worker spawns.
  [[nodiscard]] async::FaultLog fault_log() const { return runtime::fault_log(*coordinator_); }

 protected:
  // For the group's own additions, in their implementation files.
  [[nodiscard]] Coordinator& coordinator() const { return *coordinator_; }
  [[nodiscard]] const std::shared_ptr<Coordinator>& shared() const { return coordinator_; }

 private:
  std::shared_ptr<Coordinator> coordinator_;
};

template <class Areas>
class WorkerPort : public WorkerFacilities {
 public:
  WorkerPort(std::shared_ptr<Coordinator> coordinator)  // NOLINT(google-explicit-constructor)
      : WorkerFacilities(std::move(coordinator)) {}

  // Runs `f` on the port's areas with the state lock held, under the rules of
  // Coordinator::with_state: plain code, values out.
  template <class F>
  decltype(auto) with_areas(F&& f) const {
    return coordinator().with_state([&](CoordinatorState& state) {
      Areas areas = Areas::of(state);
      return std::forward<F>(f)(areas);
    });
  }
};

}  // namespace kovra::runtime
