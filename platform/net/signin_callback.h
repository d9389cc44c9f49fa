#pragma once

// The small HTTP server on 127.0.0.1 that receives the browser's return from the community site
// during a sign-in. It reads one request per connection with strict limits, answers everything
// that is not the awaited callback with a bare error status, and hands the first callback whose
// state belongs to the running attempt to the sign-in flow with its connection still open, so that
// the flow can answer the browser with the result page later.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/records/settings.h"
#include "platform/base/error.h"
#include "platform/net/sockets.h"

namespace kovra::platform {

// The time and size bounds of the server; tests shorten the times.
struct CallbackLimits {
  std::chrono::milliseconds read_deadline{5000};  // for the whole request of one connection
  std::chrono::milliseconds receive_timeout{250};
  std::chrono::milliseconds send_timeout{5000};
  std::chrono::milliseconds poll_interval{100};
  std::size_t max_request_bytes = 8192;
  int max_connections = 16;
};

// A listening socket on 127.0.0.1, in non-blocking mode; closed when dropped.
class LoopbackListener {
 public:
  LoopbackListener(SocketHandle socket, std::uint16_t port) : socket_(socket), port_(port) {}
  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&&) = delete;
  ~LoopbackListener();

  [[nodiscard]] SocketHandle handle() const { return socket_; }
  [[nodiscard]] std::uint16_t port() const { return port_; }

 private:
  SocketHandle socket_;
  std::uint16_t port_;
};

// The awaited request: its query and the open connection; dropping it closes the connection
// without an answer.
class CallbackConnection {
 public:
  CallbackConnection(std::string query, SocketHandle socket)
      : query_(std::move(query)), socket_(socket) {}
  CallbackConnection(CallbackConnection&& other) noexcept;
  CallbackConnection& operator=(CallbackConnection&&) = delete;
  ~CallbackConnection();

  [[nodiscard]] const std::string& query() const { return query_; }
  [[nodiscard]] SocketHandle handle() const { return socket_; }

 private:
  std::string query_;
  SocketHandle socket_;
};

// A port chosen by the system, never below 1024.
[[nodiscard]] std::expected<LoopbackListener, PlatformError> bind_loopback_listener();

// What one request's bytes ask: the callback's query, or the error status to answer with.
struct CallbackRequest {
  std::variant<std::string, int> value;
  friend bool operator==(const CallbackRequest&, const CallbackRequest&) = default;
};

// The request head (everything up to and including the first blank line) judged: request line,
// exactly one Host line naming 127.0.0.1 and the port, the "/callback" path, the GET method.
[[nodiscard]] CallbackRequest judge_callback_request(std::string_view head, std::uint16_t port);

// One connection's request read within the limits; error answers are written here and the
// connection closed. Takes the socket.
[[nodiscard]] std::optional<CallbackConnection> read_callback_request(
    SocketHandle socket, std::uint16_t port, const CallbackLimits& limits = {});

[[nodiscard]] std::expected<void, PlatformError> write_http_response(SocketHandle socket,
                                                                     std::string_view status,
                                                                     std::string_view body,
                                                                     std::string_view policy);

using CallbackValidator = std::function<bool(std::string_view query)>;

// Waits for the callback that the validator accepts: none when stopped or past the deadline.
[[nodiscard]] std::expected<std::optional<CallbackConnection>, PlatformError>
serve_sign_in_callback(const LoopbackListener& listener,
                       std::chrono::steady_clock::time_point deadline,
                       std::shared_ptr<const std::atomic<bool>> stop, CallbackValidator validator,
                       const CallbackLimits& limits = {});

// Writes the result page and closes the connection.
void answer_sign_in_browser(CallbackConnection connection, bool success, core::Language language);

}  // namespace kovra::platform
