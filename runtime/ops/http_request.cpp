#include "runtime/ops/http_request.h"

#include <stop_token>
#include <thread>

#include "runtime/async/blocking_pool.h"

namespace kovra::runtime {
namespace {

// Runs each job on a thread of its own, which ends with the job.
class ThreadPerJob final : public async::BlockingPool {
 public:
  void submit(Job job) override { std::thread(std::move(job)).detach(); }
};

async::BlockingPool& request_threads() {
  static ThreadPerJob threads;
  return threads;
}

}  // namespace

asio::awaitable<platform::HttpOutcome> http_request(std::shared_ptr<platform::HttpClient> client,
                                                    platform::HttpRequest request,
                                                    async::CancelSignal cancel) {
  if (cancel.raised())
    co_return platform::HttpCancelled{};
  // Stops the request on the signal, and also when this waiter gives up on it.
  auto stop = std::make_shared<std::stop_source>();
  const std::stop_callback on_cancel(cancel.stop_token(), [stop] { stop->request_stop(); });
  auto job = [client = std::move(client), request = std::move(request), token = stop->get_token()] {
    return platform::http_request(*client, request, token);
  };
  auto result = co_await async::run_job(request_threads(), std::move(job));
  if (result)
    co_return std::move(*result);
  stop->request_stop();
  if (cancel.raised())
    co_return platform::HttpCancelled{};
  co_return platform::HttpFailed{std::move(result.error()), std::nullopt};
}

}  // namespace kovra::runtime
