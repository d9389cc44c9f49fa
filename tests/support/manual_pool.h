#pragma once

// A blocking pool for tests: it holds every job it is given until the test runs it (on the test's
// own thread), drops it (as a pool that ends before running it), or lets it hang forever.

#include "runtime/async/blocking_pool.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace kovra::test {

class ManualPool final : public runtime::async::BlockingPool {
 public:
  void submit(Job job) override;

  // Jobs held now, by the number they got when submitted (0, 1, ...).
  [[nodiscard]] std::vector<std::size_t> held() const;
  [[nodiscard]] std::size_t pending() const;
  [[nodiscard]] std::size_t submitted() const;

  // Runs the held job with that number; false when there is none.
  bool run(std::size_t number);
  // Runs the oldest held job; false when none is held.
  bool run_next();
  // Runs every held job, oldest first, including jobs they submit; returns how many ran.
  std::size_t run_all();
  // Destroys the held job unrun.
  bool drop(std::size_t number);

 private:
  std::optional<Job> take(std::size_t number);
  mutable std::mutex mutex_;
  std::map<std::size_t, Job> jobs_;
  std::size_t next_ = 0;
};

}  // namespace kovra::test
