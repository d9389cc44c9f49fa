#include "tests/support/tls_cut_peer.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "tests/support/sockets.h"

namespace kovra::test {

namespace {

// The most plain text one TLS record carries.
constexpr std::size_t kTlsRecordBytes = 16 * 1024;

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

}  // namespace

TlsCutPeer::TlsCutPeer(const TestCa& ca, std::string answer, Ending ending, More more)
    : cert_(ca.issue_server_cert()),
      answer_(std::move(answer)),
      ending_(ending),
      more_(std::move(more)) {
  const SocketHandle listener = open_socket(AF_INET, SOCK_STREAM);
  if (listener == kNoSocket)
    throw std::runtime_error("tls peer: cannot listen");
  listener_ = static_cast<std::intptr_t>(listener);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  SocketLength length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 8) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close_socket(listener);
    throw std::runtime_error("tls peer: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

TlsCutPeer::~TlsCutPeer() {
  stopping_ = true;
  thread_.join();
  close_socket(static_cast<SocketHandle>(listener_));
}

std::string TlsCutPeer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void TlsCutPeer::serve() {
  // A client that stops reading halfway (a refused header, say) makes the writes fail; the failure
  // must not end the whole test program by SIGPIPE.
  no_signal_on_closed_connection();
  const auto listener = static_cast<SocketHandle>(listener_);
  std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx || SSL_CTX_use_certificate(ctx.get(), cert_.cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx.get(), cert_.key.get()) != 1) {
    return;
  }
  while (!stopping_) {
    pollfd entry{};
    entry.fd = listener;
    entry.events = POLLIN;
    if (poll_sockets(&entry, 1, 50) <= 0)
      continue;
    const SocketHandle fd = accept_socket(listener);
    if (fd == kNoSocket)
      continue;
    std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx.get()));
    // OpenSSL takes a Windows socket as an int too (its handles fit).
    SSL_set_fd(ssl.get(), static_cast<int>(fd));
    if (SSL_accept(ssl.get()) == 1) {
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int got = SSL_read(ssl.get(), buffer, sizeof buffer);
        if (got <= 0)
          break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      const bool sent = SSL_write(ssl.get(), answer_.data(), static_cast<int>(answer_.size())) > 0;
      if (sent && send_more(ssl.get(), static_cast<std::intptr_t>(fd))) {
        SSL_write(ssl.get(), more_.last.data(), static_cast<int>(more_.last.size()));
      }
      if (ending_ == Ending::CloseNotify)
        SSL_shutdown(ssl.get());
    }
    close_socket(fd);
  }
}

bool TlsCutPeer::send_more(void* ssl, std::intptr_t socket) {
  const auto fd = static_cast<SocketHandle>(socket);
  const std::size_t piece = more_.piece.size();
  // A flood goes out as many pieces to a write as one TLS record holds: a record for each small
  // piece made a test's time that of thousands of records, which a busy machine stretched past
  // the client's deadline. A drip keeps a write for each piece.
  const std::size_t most =
      more_.every.count() > 0 || piece == 0 ? 1 : std::max<std::size_t>(1, kTlsRecordBytes / piece);
  for (std::size_t sent = 0; sent < more_.total && piece != 0;) {
    if (stopping_)
      return false;
    if (more_.every.count() > 0) {
      // The pace between pieces; a client that goes meanwhile ends it at once.
      pollfd gone{fd, POLLIN, 0};
      if (poll_sockets(&gone, 1, static_cast<int>(more_.every.count())) != 0)
        return false;
    }
    const std::size_t count = std::min(most, (more_.total - sent + piece - 1) / piece);
    std::string batch;
    batch.reserve(count * piece);
    for (std::size_t i = 0; i < count; ++i)
      batch += more_.piece;
    if (SSL_write(static_cast<SSL*>(ssl), batch.data(), static_cast<int>(batch.size())) <= 0)
      return false;
    sent += batch.size();
  }
  return true;
}

}  // namespace kovra::test
