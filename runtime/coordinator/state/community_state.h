#pragma once

// The community's area of the coordinator state: the sign-in with what it fetches for the
// account, and the news.

#include "core/catalog/instance_documents.h"
#include "core/community/news_feed.h"
#include "core/community/staff.h"
#include "core/records/state_files.h"
#include "core/snapshot/community.h"
#include "runtime/async/clock.h"
#include "runtime/coordinator/state/sign_in_state.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kovra::runtime {

// A feed document as kept. It never changes once kept (a new load replaces it whole), so copies of
// the store share it, and two holders compare equal exactly when they hold the same document,
// without reading it: publishing compares the news store on every call.
class KeptDocument {
 public:
  KeptDocument() = default;
  // Implicit: a feed as read is assigned to the store as it is.
  KeptDocument(core::NewsFeed feed)
      : feed_(std::make_shared<const core::NewsFeed>(std::move(feed))) {}

  [[nodiscard]] bool has_value() const { return feed_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const core::NewsFeed& operator*() const { return *feed_; }
  const core::NewsFeed* operator->() const { return feed_.get(); }
  void reset() { feed_.reset(); }

  bool operator==(const KeptDocument&) const = default;

 private:
  std::shared_ptr<const core::NewsFeed> feed_;
};

// One news feed as kept: its last good document and how its last refresh went.
struct KeptFeed {
  KeptDocument feed;
  core::FeedState status;
  bool operator==(const KeptFeed&) const = default;
};

struct NewsStore {
  KeptFeed site;
  KeptFeed steam;
  std::uint64_t generation = 0;  // raised whenever the feeds are forgotten
  core::ReadState read_marks;
  std::set<std::string> cached_covers;  // cover files known to be in the covers folder
  bool operator==(const NewsStore&) const = default;
};

// Both feeds absent, generation 0, the given read marks.
[[nodiscard]] NewsStore new_news_store(core::ReadState read_marks);
// Forgets both feeds and their statuses and raises the generation; the read marks stay.
void clear_news_store(NewsStore& store);
// The keys that name a post of the kept feeds ("site:" or "steam:" and the post's id), in order.
[[nodiscard]] std::vector<std::string> keep_existing_post_keys(std::vector<std::string> keys,
                                                               const NewsStore& news);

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

// The community site's sign-in with what it fetches for the account, and the news.
struct CommunityState {
  SignInRecord sign_in_key;
  PlayedWatch played_watch;
  StaffWatch staff_watch;
  NewsStore news;
  bool news_loading = false;
  std::optional<async::Clock::time_point> news_loaded_at;
  // A round the news loop let pass while the game ran in the background; the end of the game (or
  // the window's focus) gives it back. The played-time loop's forced flag is played_watch.refresh.
  bool news_round_held = false;
};

}  // namespace kovra::runtime
