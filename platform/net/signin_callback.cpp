// The sign-in callback server above the system's socket calls (signin_callback_linux.cpp,
// signin_callback_win32.cpp).

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "core/community/signin.h"
#include "core/community/signin_page.h"
#include "core/encoding/utf8.h"
#include "core/records/text_ops.h"
#include "platform/base/detached_thread.h"
#include "platform/net/callback_socket.h"
#include "platform/net/signin_callback.h"

namespace kovra::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kBarePolicy = "default-src 'none'";

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string_view status_text(int status) {
  switch (status) {
    case 404:
      return "404 Not Found";
    case 405:
      return "405 Method Not Allowed";
    default:
      return "400 Bad Request";
  }
}

void answer_and_close(SocketHandle socket, int status) {
  (void)write_http_response(socket, status_text(status), {}, kBarePolicy);
  close_socket(socket);
}

// The connection threads hand their callbacks to the waiting loop here; once the loop has ended,
// a late callback is closed unanswered.
//
// It also keeps the connections still reading their request, in the order they were accepted, so
// that a full table can let its oldest one go when another connection waits: a local program that
// holds connections open, idle or trickling, would otherwise keep the browser out for as long as
// it likes. A connection let go has its receiving side shut: what it had already sent is still
// read, so a whole request that came in time is served all the same.
struct HandOver {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<CallbackConnection> waiting;
  bool closed = false;
  int live = 0;       // connection threads not yet ended
  int releasing = 0;  // of them, those let go
  std::map<std::uint64_t, SocketHandle>
      reading;  // accept order → socket, until the request is read
  std::uint64_t accepted = 0;

  // Lets the oldest reading connection go, unless one let go earlier is still ending (so that one
  // waiting connection costs one other).
  void release_oldest() {
    const std::lock_guard lock(mutex);
    if (releasing > 0 || reading.empty())
      return;
    stop_receiving(reading.begin()->second);
    reading.erase(reading.begin());
    ++releasing;
  }

  // Whether the connection was let go; after this the loop no longer touches its socket.
  bool done_reading(std::uint64_t id) {
    const std::lock_guard lock(mutex);
    return reading.erase(id) == 0;
  }

  void end_thread(std::optional<CallbackConnection>& connection, bool released) {
    {
      const std::lock_guard lock(mutex);
      if (connection && !closed)
        waiting.push_back(std::move(*connection));
      --live;
      if (released)
        --releasing;
    }
    changed.notify_all();
  }
};

}  // namespace

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : socket_(std::exchange(other.socket_, kNoSocket)), port_(other.port_) {}

LoopbackListener::~LoopbackListener() {
  close_socket(socket_);
}

CallbackConnection::CallbackConnection(CallbackConnection&& other) noexcept
    : query_(std::move(other.query_)), socket_(std::exchange(other.socket_, kNoSocket)) {}

CallbackConnection::~CallbackConnection() {
  close_socket(socket_);
}

CallbackRequest judge_callback_request(std::string_view head, std::uint16_t port) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at <= head.size();) {
    const auto end = head.find("\r\n", at);
    if (end == std::string_view::npos) {
      lines.push_back(head.substr(at));
      break;
    }
    lines.push_back(head.substr(at, end - at));
    at = end + 2;
  }
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const auto space = lines.front().find(' ', at);
    parts.push_back(lines.front().substr(at, space - at));
    if (space == std::string_view::npos)
      break;
    at = space + 1;
  }
  if (parts.size() != 3 || !parts[2].starts_with("HTTP/1."))
    return {400};
  int hosts = 0;
  bool host_right = false;
  const std::string wanted = "127.0.0.1:" + std::to_string(port);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].find(':');
    if (colon == std::string_view::npos || !core::ascii_iequals(lines[i].substr(0, colon), "host"))
      continue;
    ++hosts;
    host_right = trim_blanks(lines[i].substr(colon + 1)) == wanted;
  }
  if (hosts != 1 || !host_right)
    return {400};
  auto query = core::callback_query_of(parts[1]);
  if (!query)
    return {404};
  if (parts[0] != "GET")
    return {405};
  return {std::string(*query)};
}

namespace {

// The request's bytes up to its first blank line and whatever came with them, read within the
// limits; none when the request is not whole, too long, late or not UTF-8. The socket stays open.
std::optional<std::string> read_request_head(SocketHandle socket, const CallbackLimits& limits) {
  if (!start_receiving(socket, limits))
    return std::nullopt;
  const auto deadline = Clock::now() + limits.read_deadline;
  std::string buffer;
  while (buffer.find("\r\n\r\n") == std::string::npos) {
    if (Clock::now() >= deadline)
      break;
    char chunk[1024];
    const std::optional<std::size_t> got = receive_some(socket, chunk, limits);
    if (!got)
      continue;
    if (*got == 0)
      break;
    buffer.append(chunk, *got);
    if (buffer.size() > limits.max_request_bytes)
      break;
  }
  end_receiving(socket);
  if (buffer.find("\r\n\r\n") == std::string::npos || buffer.size() > limits.max_request_bytes)
    return std::nullopt;
  if (!core::utf8_valid(buffer))
    return std::nullopt;
  return buffer;
}

// The read request judged: an error status is answered and the socket closed; the callback keeps
// it. Takes the socket.
std::optional<CallbackConnection> take_request(SocketHandle socket, std::string_view buffer,
                                               std::uint16_t port) {
  CallbackRequest request = judge_callback_request(buffer.substr(0, buffer.find("\r\n\r\n")), port);
  if (const int* status = std::get_if<int>(&request.value)) {
    answer_and_close(socket, *status);
    return std::nullopt;
  }
  return CallbackConnection(std::move(std::get<std::string>(request.value)), socket);
}

}  // namespace

std::optional<CallbackConnection> read_callback_request(SocketHandle socket, std::uint16_t port,
                                                        const CallbackLimits& limits) {
  const std::optional<std::string> buffer = read_request_head(socket, limits);
  if (!buffer) {
    close_socket(socket);
    return std::nullopt;
  }
  return take_request(socket, *buffer, port);
}

std::expected<void, PlatformError> write_http_response(SocketHandle socket, std::string_view status,
                                                       std::string_view body,
                                                       std::string_view policy) {
  std::string header = "HTTP/1.1 " + std::string(status) +
                       "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                       std::to_string(body.size()) +
                       "\r\nContent-Security-Policy: " + std::string(policy) +
                       "\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: "
                       "no-referrer\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  for (std::string_view part : {std::string_view(header), body}) {
    while (!part.empty()) {
      const auto sent = send_some(socket, part);
      if (!sent)
        return std::unexpected(sent.error());
      if (*sent == 0)
        return std::unexpected(PlatformError::write_zero());
      part.remove_prefix(*sent);
    }
  }
  return {};
}

std::expected<std::optional<CallbackConnection>, PlatformError> serve_sign_in_callback(
    const LoopbackListener& listener, Clock::time_point deadline,
    std::shared_ptr<const std::atomic<bool>> stop, CallbackValidator validator,
    const CallbackLimits& limits) {
  auto hand_over = std::make_shared<HandOver>();
  const auto finish = [&hand_over] {
    std::lock_guard lock(hand_over->mutex);
    hand_over->closed = true;
    hand_over->waiting.clear();
  };
  for (;;) {
    if (stop->load() || Clock::now() >= deadline) {
      finish();
      return std::nullopt;
    }
    std::optional<CallbackConnection> next;
    bool full = false;
    {
      std::lock_guard lock(hand_over->mutex);
      if (!hand_over->waiting.empty()) {
        next.emplace(std::move(hand_over->waiting.front()));
        hand_over->waiting.pop_front();
      }
      full = hand_over->live >= limits.max_connections;
    }
    if (next) {
      if (validator(next->query())) {
        finish();
        return next;
      }
      (void)write_http_response(next->handle(), status_text(400), {}, kBarePolicy);
      continue;
    }
    if (full) {
      if (connection_pending(listener))
        hand_over->release_oldest();
      std::unique_lock lock(hand_over->mutex);
      hand_over->changed.wait_for(lock, limits.poll_interval, [&] {
        return hand_over->live < limits.max_connections || !hand_over->waiting.empty();
      });
      continue;
    }
    auto accepted = accept_connection(listener, limits.poll_interval);
    if (!accepted) {
      finish();
      return std::unexpected(accepted.error());
    }
    if (!*accepted)
      continue;
    const SocketHandle socket = **accepted;
    std::uint64_t id = 0;
    {
      std::lock_guard lock(hand_over->mutex);
      id = hand_over->accepted++;
      hand_over->reading.emplace(id, socket);
      ++hand_over->live;
    }
    try {
      start_detached_thread([socket, id, port = listener.port(), hand_over, limits] {
        const std::optional<std::string> buffer = read_request_head(socket, limits);
        const bool released = hand_over->done_reading(id);
        std::optional<CallbackConnection> connection =
            buffer ? take_request(socket, *buffer, port) : std::nullopt;
        if (!buffer)
          close_socket(socket);
        hand_over->end_thread(connection, released);
      });
    } catch (const std::system_error&) {
      // No thread for it: the browser gets no answer, and the wait goes on.
      std::optional<CallbackConnection> none;
      hand_over->end_thread(none, hand_over->done_reading(id));
      close_socket(socket);
    }
  }
}

void answer_sign_in_browser(CallbackConnection connection, bool success, core::Language language) {
  (void)write_http_response(connection.handle(), "200 OK",
                            core::signin_result_page(success, language), core::result_page_csp());
}

}  // namespace kovra::platform
