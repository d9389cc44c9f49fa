#pragma once

// What publishing keeps in the coordinator state between two calls.

#include "core/snapshot/snapshot.h"

#include <cstdint>
#include <memory>

namespace kovra::runtime {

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

}  // namespace kovra::runtime
