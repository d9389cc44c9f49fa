#include "runtime/ops/http_request.h"

#include <stop_token>

#include "runtime/ops/own_thread.h"

namespace kovra::runtime {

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
  auto result = co_await async::run_job(own_threads(), std::move(job));
  if (result)
    co_return std::move(*result);
  stop->request_stop();
  if (cancel.raised())
    co_return platform::HttpCancelled{};
  co_return platform::HttpFailed{std::move(result.error()), std::nullopt};
}

}  // namespace kovra::runtime
