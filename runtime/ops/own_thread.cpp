#include "runtime/ops/own_thread.h"

#include <thread>

namespace kovra::runtime {
namespace {

class ThreadPerJob final : public async::BlockingPool {
 public:
  void submit(Job job) override { std::thread(std::move(job)).detach(); }
};

}  // namespace

async::BlockingPool& own_threads() {
  static ThreadPerJob threads;
  return threads;
}

}  // namespace kovra::runtime
