#pragma once

// The system's half of the sign-in callback server (signin_callback_linux.cpp,
// signin_callback_win32.cpp); signin_callback.cpp holds the rest.

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "platform/net/signin_callback.h"

namespace kovra::platform {

// Whether a connection waits on the listener, without waiting.
[[nodiscard]] bool connection_pending(const LoopbackListener& listener);

// One waiting connection, taken over by the caller; none when none came within `wait` or the
// attempt should simply be made again.
[[nodiscard]] std::expected<std::optional<SocketHandle>, PlatformError> accept_connection(
    const LoopbackListener& listener, std::chrono::milliseconds wait);

// Readies an accepted connection for reading its request and writing the answer under the limits'
// timeouts; false when it cannot be. end_receiving follows once the request is read.
[[nodiscard]] bool start_receiving(SocketHandle socket, const CallbackLimits& limits);

// Waits at most the limits' receive timeout for the request's next bytes: their count; none when
// nothing came in time or the call was interrupted; 0 when the peer ended, the connection failed
// or it was let go (stop_receiving) and everything it had sent before is read.
[[nodiscard]] std::optional<std::size_t> receive_some(SocketHandle socket, std::span<char> buffer,
                                                      const CallbackLimits& limits);

// Lets an accepted connection go while another thread reads it, or before that thread has started
// to: the reader still gets what had come before, then the end.
void stop_receiving(SocketHandle socket);

void end_receiving(SocketHandle socket);

// Sends what the system takes of the bytes: their count. A peer that went away is an error, never
// a signal.
[[nodiscard]] std::expected<std::size_t, PlatformError> send_some(SocketHandle socket,
                                                                  std::string_view bytes);

}  // namespace kovra::platform
