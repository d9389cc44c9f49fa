#pragma once

// The last few answers of a passport's check, which the coordinator keeps for its readiness
// rounds.

#include "core/catalog/passport.h"
#include "platform/storage/data_dir.h"

#include <cstddef>
#include <deque>
#include <expected>
#include <mutex>

namespace kovra::runtime {

// The round asks about the same stored passport every few seconds, and the answer is a function of
// the document and the context alone: the last few answers are kept, each with what it was made
// of, rather than checking the signature and parsing the key again. Any number of threads may use
// one.
class PassportChecks {
 public:
  static constexpr std::size_t kKept = 4;

  // The kept answer for this document in this context, else the check's answer, which is kept.
  [[nodiscard]] std::expected<core::AcceptedPassport, core::DocumentError> accept(
      const platform::SignedFile& document, const core::PassportContext& context);
  // How many answers are kept.
  [[nodiscard]] std::size_t size() const;

 private:
  struct Kept {
    platform::SignedFile document;
    core::PassportContext context;
    std::expected<core::AcceptedPassport, core::DocumentError> answer;
  };
  mutable std::mutex mutex_;
  std::deque<Kept> kept_;  // the newest first
};

}  // namespace kovra::runtime
