#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/test_certs.h"

namespace httplib {
class SSLServer;
}

namespace kovra::test {

// What the fake answers on one path.
struct FakeReply {
  int status = 200;
  std::string body;
  bool chunked = false;  // send the body without Content-Length
  // With `chunked`: send the body again and again until the client goes (a body without end), or
  // drop the connection where its last chunk would come (a peer that stops).
  bool endless = false;
  bool cut = false;
  std::optional<std::string> location;
  std::optional<std::string> date;                 // the Date header
  std::optional<std::chrono::milliseconds> delay;  // wait before answering
  bool stall = false;  // accept the request and never answer (until the fake stops)
  std::vector<std::pair<std::string, std::string>> headers;

  // Chained set-up: FakeReply{}.with_status(302).with_location(url).
  FakeReply& with_status(int value) {
    status = value;
    return *this;
  }
  FakeReply& with_body(std::string value) {
    body = std::move(value);
    return *this;
  }
  FakeReply& with_chunked() {
    chunked = true;
    return *this;
  }
  FakeReply& with_endless_body() {
    chunked = true;
    endless = true;
    return *this;
  }
  FakeReply& with_cut_body() {
    chunked = true;
    cut = true;
    return *this;
  }
  FakeReply& with_location(std::string value) {
    location = std::move(value);
    return *this;
  }
  FakeReply& with_date(std::string value) {
    date = std::move(value);
    return *this;
  }
  FakeReply& with_delay(std::chrono::milliseconds value) {
    delay = value;
    return *this;
  }
  FakeReply& with_stall() {
    stall = true;
    return *this;
  }
  FakeReply& with_header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string body;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string target;                               // the path with its query, as sent

  // The first value of a header, or none.
  [[nodiscard]] std::optional<std::string> header(std::string_view lower_name) const;
};

// Computes the answer to one request on one path (a peer with rules of its own). It runs on the
// server's thread and may block; whoever blocks it must let it go before the fake stops.
using FakeHandler = std::function<FakeReply(const RecordedRequest&)>;

// A local HTTPS server on 127.0.0.1 with a certificate issued by a test CA; answers every GET and
// POST from its script and records each request.
class HttpsFake {
 public:
  explicit HttpsFake(const TestCa& ca);
  // Serves the given certificate (for a certificate the client must refuse).
  explicit HttpsFake(const TestCert& cert);
  HttpsFake(const HttpsFake&) = delete;
  HttpsFake& operator=(const HttpsFake&) = delete;
  ~HttpsFake();

  [[nodiscard]] std::uint16_t port() const { return port_; }
  // "https://127.0.0.1:<port><path>"
  [[nodiscard]] std::string url(std::string_view path) const;

  void set_reply(const std::string& path, FakeReply reply);
  void set_default_reply(FakeReply reply);
  // A handler for a path; it takes precedence over a scripted reply of the same path.
  void set_handler(const std::string& path, FakeHandler handler);

  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  // Waits until at least n requests have arrived (their handlers started); false at the time-out.
  [[nodiscard]] bool wait_for_requests(
      std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  void start(const TestCert& cert);
  FakeReply reply_for(const RecordedRequest& request) const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, FakeReply> replies_;
  std::map<std::string, FakeHandler> handlers_;
  FakeReply default_reply_;
  std::vector<RecordedRequest> requests_;
  bool stopping_ = false;

  std::unique_ptr<httplib::SSLServer> server_;
  std::thread listener_;
  std::uint16_t port_ = 0;
};

}  // namespace kovra::test
