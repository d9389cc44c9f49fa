// Feeds arbitrary bytes to the sign-in callback server's request reader as one connection's
// request: it must answer for any bytes, and whatever it hands over is a query of "/callback".

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/net/signin_callback.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovra::platform;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto head_end = bytes.find("\r\n\r\n");
  const auto judged = judge_callback_request(bytes.substr(0, head_end), 5123);
  if (std::holds_alternative<std::string>(judged.value))
    kovra::fuzz::check(bytes.find("/callback") != std::string_view::npos);

  // The whole reader over a socket pair, its time bounds cut short.
  int pair[2];
  if (size > 16384 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
    return 0;
  (void)::send(pair[0], data, size, MSG_NOSIGNAL);
  ::shutdown(pair[0], SHUT_WR);
  CallbackLimits quick;
  quick.read_deadline = std::chrono::milliseconds(20);
  quick.receive_timeout = std::chrono::milliseconds(5);
  (void)read_callback_request(pair[1], 5123, quick);
  ::close(pair[0]);
  return 0;
}
