// The socket calls of the sign-in callback server over Winsock.
//
// Windows ends a connection whose receiving side is shut while bytes are still on their way, and a
// blocking receive that times out leaves the connection unusable; so a request is read
// without blocking, each reader waiting on an event that its socket's arrivals and its being let
// go both set.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <map>
#include <mutex>

#include "platform/net/callback_socket.h"
#include "platform/os/win32/winsock.h"

namespace kovra::platform {

namespace {

struct Receiving {
  WSAEVENT event = WSA_INVALID_EVENT;  // none until start_receiving
  bool released = false;
};

// The accepted connections whose request is not yet read. A connection is listed from its accept
// on, so that letting it go holds even when it comes before its reader has started, as shutting
// the receiving side does on Linux.
class ReceivingTable {
 public:
  // A new connection: whatever was listed under its handle belonged to a socket closed since.
  void accepted(SocketHandle socket) {
    const std::lock_guard lock(mutex_);
    table_.insert_or_assign(socket, Receiving{});
  }
  bool start(SocketHandle socket, WSAEVENT event) {
    const std::lock_guard lock(mutex_);
    Receiving& entry = table_[socket];
    if (entry.event != WSA_INVALID_EVENT)
      return false;
    entry.event = event;
    return true;
  }
  std::optional<Receiving> find(SocketHandle socket) const {
    const std::lock_guard lock(mutex_);
    const auto found = table_.find(socket);
    if (found == table_.end())
      return std::nullopt;
    return found->second;
  }
  void release(SocketHandle socket) {
    const std::lock_guard lock(mutex_);
    const auto found = table_.find(socket);
    if (found == table_.end())
      return;
    found->second.released = true;
    if (found->second.event != WSA_INVALID_EVENT)
      ::WSASetEvent(found->second.event);
  }
  std::optional<WSAEVENT> remove(SocketHandle socket) {
    const std::lock_guard lock(mutex_);
    const auto found = table_.find(socket);
    if (found == table_.end())
      return std::nullopt;
    const WSAEVENT event = found->second.event;
    table_.erase(found);
    return event;
  }

 private:
  mutable std::mutex mutex_;
  std::map<SocketHandle, Receiving> table_;
};

ReceivingTable& receiving() {
  static ReceivingTable table;
  return table;
}

bool set_blocking(SocketHandle socket, bool blocking) {
  u_long non_blocking = blocking ? 0 : 1;
  return ::ioctlsocket(socket, static_cast<long>(FIONBIO), &non_blocking) == 0;
}

DWORD milliseconds(std::chrono::milliseconds duration) {
  return static_cast<DWORD>(
      std::clamp<std::int64_t>(duration.count(), 0, std::numeric_limits<DWORD>::max() - 1));
}

}  // namespace

std::expected<LoopbackListener, PlatformError> bind_loopback_listener() {
  if (auto started = start_winsock(); !started)
    return std::unexpected(started.error());
  for (int attempt = 0; attempt < 8; ++attempt) {
    const SocketHandle socket =
        ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
      return std::unexpected(last_socket_error("socket"));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // No other program may bind the same port and take the browser's callback.
    const BOOL exclusive = TRUE;
    if (::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                     reinterpret_cast<const char*>(&exclusive), sizeof exclusive) != 0 ||
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket, 128) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      PlatformError error = last_socket_error("bind", "127.0.0.1");
      close_socket(socket);
      return std::unexpected(std::move(error));
    }
    const std::uint16_t port = ::ntohs(address.sin_port);
    if (port < 1024) {
      close_socket(socket);
      continue;
    }
    if (!set_blocking(socket, false)) {
      PlatformError error = last_socket_error("ioctlsocket");
      close_socket(socket);
      return std::unexpected(std::move(error));
    }
    return LoopbackListener(socket, port);
  }
  return std::unexpected(PlatformError::other("no port at or above 1024"));
}

bool connection_pending(const LoopbackListener& listener) {
  WSAPOLLFD wait{listener.handle(), POLLRDNORM, 0};
  return ::WSAPoll(&wait, 1, 0) > 0;
}

std::expected<std::optional<SocketHandle>, PlatformError> accept_connection(
    const LoopbackListener& listener, std::chrono::milliseconds wait) {
  const SocketHandle socket = ::accept(listener.handle(), nullptr, nullptr);
  if (socket != INVALID_SOCKET) {
    receiving().accepted(socket);
    return socket;
  }
  const int code = ::WSAGetLastError();
  if (code == WSAEWOULDBLOCK) {
    WSAPOLLFD entry{listener.handle(), POLLRDNORM, 0};
    (void)::WSAPoll(&entry, 1, static_cast<int>(milliseconds(wait)));
    return std::nullopt;
  }
  // A connection that the peer reset before it was taken.
  if (code == WSAECONNRESET || code == WSAEINTR)
    return std::nullopt;
  return std::unexpected(last_socket_error("accept"));
}

bool start_receiving(SocketHandle socket, const CallbackLimits& limits) {
  const DWORD send_timeout = milliseconds(limits.send_timeout);
  if (::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&send_timeout),
                   sizeof send_timeout) != 0) {
    return false;
  }
  const WSAEVENT event = ::WSACreateEvent();
  if (event == WSA_INVALID_EVENT)
    return false;
  // The socket is non-blocking from here until end_receiving.
  if (::WSAEventSelect(socket, event, FD_READ | FD_CLOSE) != 0 ||
      !receiving().start(socket, event)) {
    ::WSAEventSelect(socket, nullptr, 0);
    ::WSACloseEvent(event);
    return false;
  }
  return true;
}

std::optional<std::size_t> receive_some(SocketHandle socket, std::span<char> buffer,
                                        const CallbackLimits& limits) {
  const std::optional<Receiving> entry = receiving().find(socket);
  if (!entry)
    return 0;
  const int got = ::recv(socket, buffer.data(),
                         static_cast<int>(std::min<std::size_t>(buffer.size(), INT_MAX)), 0);
  if (got >= 0)
    return static_cast<std::size_t>(got);
  if (::WSAGetLastError() != WSAEWOULDBLOCK || entry->released)
    return 0;
  const DWORD woken = ::WSAWaitForMultipleEvents(1, &entry->event, FALSE,
                                                 milliseconds(limits.receive_timeout), FALSE);
  // Reset before the next receive: bytes that arrive after it set the event again.
  if (woken == WSA_WAIT_EVENT_0)
    ::WSAResetEvent(entry->event);
  return std::nullopt;
}

void stop_receiving(SocketHandle socket) {
  receiving().release(socket);
}

void end_receiving(SocketHandle socket) {
  const std::optional<WSAEVENT> event = receiving().remove(socket);
  if (!event || *event == WSA_INVALID_EVENT)
    return;
  ::WSAEventSelect(socket, nullptr, 0);
  ::WSACloseEvent(*event);
  // The answer is written blocking, within the send timeout.
  (void)set_blocking(socket, true);
}

std::expected<std::size_t, PlatformError> send_some(SocketHandle socket, std::string_view bytes) {
  const int sent = ::send(socket, bytes.data(),
                          static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)), 0);
  if (sent == SOCKET_ERROR)
    return std::unexpected(last_socket_error("send"));
  return static_cast<std::size_t>(sent);
}

}  // namespace kovra::platform
