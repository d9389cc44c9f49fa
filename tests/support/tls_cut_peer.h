#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/test_certs.h"

namespace kovra::test {

// What a peer sends after its answer: a piece over and over, at once or one piece `every` so long
// (a peer that floods or drips), until the client goes or the total is sent, and then a last part.
struct TlsPeerMore {
  std::string piece;
  std::size_t total = 0;  // bytes of pieces in all
  std::chrono::milliseconds every{0};
  std::string last;
};

// A bare HTTPS peer on 127.0.0.1 that answers every connection with the same raw bytes (status
// line, headers and body as given), then what more it was given, and then ends the connection,
// either properly with a TLS close_notify or by simply closing the socket, as a cut connection
// looks to the client.
class TlsCutPeer {
 public:
  enum class Ending { CloseNotify, Cut };
  using More = TlsPeerMore;

  TlsCutPeer(const TestCa& ca, std::string answer, Ending ending, More more = {});
  TlsCutPeer(const TlsCutPeer&) = delete;
  TlsCutPeer& operator=(const TlsCutPeer&) = delete;
  ~TlsCutPeer();

  // "https://127.0.0.1:<port><path>"
  [[nodiscard]] std::string url(std::string_view path) const;

 private:
  void serve();

  // Sends the pieces of `more_`; false once the client has gone or the peer stops.
  bool send_more(void* ssl, std::intptr_t socket);

  TestCert cert_;
  std::string answer_;
  Ending ending_;
  More more_;
  std::intptr_t listener_ = -1;  // the listening socket, as the system's handle value
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kovra::test
