#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/test_certs.h"

namespace kovra::test {

// A bare HTTPS peer on 127.0.0.1 that answers every connection with the same raw bytes (status
// line, headers and body as given) and then ends the connection, either properly with a TLS
// close_notify or by simply closing the socket, as a cut connection looks to the client.
class TlsCutPeer {
 public:
  enum class Ending { CloseNotify, Cut };

  TlsCutPeer(const TestCa& ca, std::string answer, Ending ending);
  TlsCutPeer(const TlsCutPeer&) = delete;
  TlsCutPeer& operator=(const TlsCutPeer&) = delete;
  ~TlsCutPeer();

  // "https://127.0.0.1:<port><path>"
  [[nodiscard]] std::string url(std::string_view path) const;

 private:
  void serve();

  TestCert cert_;
  std::string answer_;
  Ending ending_;
  std::intptr_t listener_ = -1;  // the listening socket, as the system's handle value
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace kovra::test
