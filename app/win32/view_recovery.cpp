#include "app/win32/view_recovery.h"

namespace kovra::app {

bool ViewRecovery::allow(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= span_)
    recent_.pop_front();
  if (recent_.size() >= limit_)
    return false;
  recent_.push_back(now);
  return true;
}

}  // namespace kovra::app
