#pragma once

// Publishing the snapshot after every change of the state, the last published value, and the main
// window's focus.

#include "core/catalog/instance_documents.h"
#include "core/community/staff.h"
#include "core/snapshot/snapshot.h"
#include "runtime/async/clock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kovra::runtime {

class Coordinator;
struct CoordinatorState;

// The played time of the signed-in account, kept for one sign-in counter and server.
struct PlayedWatch {
  bool set = false;
  std::uint64_t counter = 0;
  std::optional<std::string> server_id;
  bool loaded = false;
  std::uint64_t loaded_counter = 0;
  std::vector<core::PlayedEntry> entries;
  // When the last request started: it spaces requests out whatever forces them, across key and
  // server changes too.
  std::optional<async::Clock::time_point> last_fetch;
  std::optional<async::Clock::time_point> next_fetch;  // set only after a failure
  bool refresh = false;                                // fetch at the next round
  bool failure_reported = false;  // the failure line was logged since the last good answer
};

// The staff list of the signed-in account, kept for one sign-in counter.
struct StaffWatch {
  bool loaded = false;
  std::uint64_t counter = 0;
  std::optional<core::StaffDocument> staff;
  std::optional<async::Clock::time_point> next_fetch;
  bool failure_reported = false;  // the failure line was logged since the last good answer
};

struct NewsStore;

// What publishing keeps between two calls, in the state. A full news list is the largest part of
// the snapshot by far and changes seldom: it is rebuilt only when the news store changed, and
// compared with the last one sent only after such a rebuild.
struct PublishMemory {
  core::Snapshot scratch;                      // built over and over, so its storage is reused
  std::shared_ptr<const NewsStore> news_from;  // the store the scratch's news list was built from
  bool news_loading = false;                   // and the loading flag
  std::uint64_t news_version = 0;              // raised at every rebuild of the news list
  std::uint64_t sent_news_version = 0;  // the version whose list the last sent snapshot holds
};

// Builds the snapshot from the state and sends it when it differs from the last one sent. Takes the
// state lock; never waits.
void publish_snapshot(Coordinator& coordinator);

// The last published snapshot.
[[nodiscard]] core::Snapshot current_snapshot(const Coordinator& coordinator);

void set_window_focus(Coordinator& coordinator, bool focused);

// The news and weather rounds let pass while the game ran in the background run now: clears their
// held flags and wakes the loops that had one. The caller holds the state lock.
void release_held_rounds(Coordinator& coordinator, CoordinatorState& state);

}  // namespace kovra::runtime
