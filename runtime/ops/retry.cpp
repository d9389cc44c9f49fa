#include "runtime/ops/retry.h"

namespace kovra::runtime {

std::string_view to_string(RetryStatus status) {
  switch (status) {
    case RetryStatus::Ok:
      return "Ok";
    case RetryStatus::Failed:
      return "Failed";
    case RetryStatus::TimedOut:
      return "TimedOut";
    case RetryStatus::Cancelled:
      return "Cancelled";
  }
  return "?";
}

}  // namespace kovra::runtime
