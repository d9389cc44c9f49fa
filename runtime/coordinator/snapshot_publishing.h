#pragma once

// Publishing the snapshot after every change of the state, the last published value, and the main
// window's focus.

#include "core/catalog/instance_documents.h"
#include "core/community/staff.h"
#include "core/snapshot/snapshot.h"
#include "runtime/async/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

class Coordinator;

// The played time of the signed-in account, kept for one sign-in counter and server.
struct PlayedWatch {
  bool set = false;
  std::uint64_t counter = 0;
  std::optional<std::string> server_id;
  bool loaded = false;
  std::uint64_t loaded_counter = 0;
  std::vector<core::PlayedEntry> entries;
  std::optional<async::Clock::time_point> next_fetch;
  bool fetched_once = false;
  bool refresh = false;
};

// The staff list of the signed-in account, kept for one sign-in counter.
struct StaffWatch {
  bool loaded = false;
  std::uint64_t counter = 0;
  std::optional<core::StaffDocument> staff;
  std::optional<async::Clock::time_point> next_fetch;
};

// Builds the snapshot from the state and sends it when it differs from the last one sent. Takes the
// state lock; never waits.
void publish_snapshot(Coordinator& coordinator);

// The last published snapshot.
[[nodiscard]] core::Snapshot current_snapshot(const Coordinator& coordinator);

void set_window_focus(Coordinator& coordinator, bool focused);

}  // namespace kovra::runtime
