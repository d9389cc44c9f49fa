#include "runtime/async/spawn.h"

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>

namespace kovra::runtime::async {

void spawn(const asio::any_io_executor& ex, asio::awaitable<void> task,
           std::function<void(std::exception_ptr)> on_exception) {
  asio::post(ex, [ex, task = std::move(task), on_exception = std::move(on_exception)]() mutable {
    asio::co_spawn(ex, std::move(task),
                   [on_exception = std::move(on_exception)](std::exception_ptr e) {
                     if (e && on_exception) {
                       on_exception(e);
                     }
                   });
  });
}

}  // namespace kovra::runtime::async
