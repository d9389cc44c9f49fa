#pragma once

// The snapshot built from the coordinator state, key by key. Pure: it reads the state and owns
// copies of everything it shows, so it outlives the state lock. The five keys that depend on the
// wall clock, the effective server or the signed-in account (played, staff, weather, queue,
// next_restart_at) are left absent here and filled by publishing.

#include "core/snapshot/news.h"
#include "core/snapshot/snapshot.h"
#include "runtime/coordinator/config/coordinator_config.h"

#include <optional>
#include <string>

namespace kovra::runtime {

struct CoordinatorState;
struct NewsStore;

// The caller holds the state lock. `seq` is the state's; `uptime` is the time since the
// coordinator was created.
[[nodiscard]] core::Snapshot build_snapshot(const CoordinatorState& state,
                                            const std::optional<std::string>& relay_address,
                                            Duration uptime);

// Whether build_snapshot_into writes the news list or leaves the one the record holds.
enum class NewsPart { Build, Keep };

// The same written over `snapshot`, reusing the storage of whatever it held: publishing rebuilds
// one record again and again.
void build_snapshot_into(core::Snapshot& snapshot, const CoordinatorState& state,
                         const std::optional<std::string>& relay_address, Duration uptime,
                         NewsPart news = NewsPart::Build);

// Both feeds' kept posts, newest first (a site post before a Steam post of the same date, kept
// order otherwise), each with its six texts, its cached cover and its unread mark.
[[nodiscard]] core::NewsState sorted_news_posts(const NewsStore& store, bool loading);
void fill_news_state(core::NewsState& news, const NewsStore& store, bool loading);

}  // namespace kovra::runtime
