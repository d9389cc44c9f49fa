/*
 * Answers passport checks from a short list of earlier results, accepted and refused alike, and
 * runs the real check only on a miss.
 */
#include "runtime/coordinator/state/passport_checks.h"

#include "runtime/coordinator/documents/catalog_commit.h"

#include <algorithm>

namespace kovra::runtime {

std::expected<core::AcceptedPassport, core::DocumentError> PassportChecks::accept(
    const platform::SignedFile& document, const core::PassportContext& context) {
  {
    const std::lock_guard lock(mutex_);
    const auto found = std::ranges::find_if(
        kept_, [&](const Kept& k) { return k.context == context && k.document == document; });
    if (found != kept_.end()) {
      return found->answer;
    }
  }
  // The check runs without the lock, so two threads missing together may both check and both store
  // the same answer.
  auto answer = core::accept_passport(signed_body_of(document), context);
  const std::lock_guard lock(mutex_);
  kept_.push_front(Kept{.document = document, .context = context, .answer = answer});
  // The fifth answer pushes out the oldest; a hit does not renew an entry's place.
  if (kept_.size() > kKept) {
    kept_.pop_back();
  }
  return answer;
}

std::size_t PassportChecks::size() const {
  const std::lock_guard lock(mutex_);
  return kept_.size();
}

}  // namespace kovra::runtime
