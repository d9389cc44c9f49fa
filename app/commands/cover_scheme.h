#pragma once

// The `cover` scheme that serves the news covers kept in the data folder to the page: the picture
// with its media type, or 404. The window registers the scheme and hands each request's address
// and a one-shot responder here; the answer comes later from a task.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kovra::runtime {
class Coordinator;
}

namespace kovra::app {

struct CoverResponse {
  int status = 404;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;
  bool operator==(const CoverResponse&) const = default;
};

// 404 with "X-Content-Type-Options: nosniff".
[[nodiscard]] CoverResponse cover_refused();

// The path of a request's address: no query or fragment, escapes left as they are, "/" when empty.
[[nodiscard]] std::string cover_request_path(std::string_view uri);

// The answer for `path`: 404 without headers before the coordinator exists; the cover named by the
// path (every leading "/" removed) with its four headers; else the refusal. Reads the file on the
// blocking pool under 10 s of its own; logs nothing.
[[nodiscard]] asio::awaitable<CoverResponse> serve_cover_request(
    std::string path, std::shared_ptr<runtime::Coordinator> coordinator);

using CoverRespond = std::function<void(CoverResponse)>;

// The scheme handler: returns at once; a task on `tasks` answers through `respond` exactly once
// (the refusal when the task ends without an answer).
void serve_cover(const asio::any_io_executor& tasks, std::string path,
                 std::shared_ptr<runtime::Coordinator> coordinator, CoverRespond respond);

}  // namespace kovra::app
