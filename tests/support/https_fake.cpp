#include "tests/support/https_fake.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace kovra::test {

std::optional<std::string> RecordedRequest::header(std::string_view lower_name) const {
  const auto found = headers.find(std::string(lower_name));
  if (found == headers.end())
    return std::nullopt;
  return found->second;
}

HttpsFake::HttpsFake(const TestCa& ca) {
  start(ca.issue_server_cert());
}

HttpsFake::HttpsFake(const TestCert& cert) {
  start(cert);
}

void HttpsFake::start(const TestCert& cert) {
  server_ = std::make_unique<httplib::SSLServer>(cert.cert.get(), cert.key.get());
  if (!server_->is_valid())
    throw std::runtime_error("https fake: TLS set-up failed");
  // Short keep-alive so a connection the client keeps open cannot hold up the stop for long.
  server_->set_keep_alive_timeout(1);
  // A client on a busy machine may take seconds between its connect and its TLS hello: with the
  // library's 5 s the fake dropped such connections, and a test read "cannot connect" where its
  // peer had answered. Its requests and answers get as long.
  server_->set_read_timeout(std::chrono::minutes(2));
  server_->set_write_timeout(std::chrono::minutes(2));

  const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded{request.method, request.path, request.body, {}, request.target};
    for (const auto& [name, value] : request.headers) {
      std::string lower = name;
      std::ranges::transform(lower, lower.begin(),
                             [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      recorded.headers.emplace(std::move(lower), value);
    }
    {
      const std::lock_guard lock(mutex_);
      requests_.push_back(recorded);
      changed_.notify_all();
    }
    const FakeReply reply = reply_for(recorded);
    {
      std::unique_lock lock(mutex_);
      if (reply.stall) {
        changed_.wait(lock, [&] { return stopping_; });
      } else if (reply.delay) {
        changed_.wait_for(lock, *reply.delay, [&] { return stopping_; });
      }
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
      response.set_header(name, value);
    if (reply.location)
      response.set_header("Location", *reply.location);
    if (reply.date)
      response.set_header("Date", *reply.date);
    if (reply.chunked) {
      auto body = std::make_shared<std::string>(reply.body);
      response.set_chunked_content_provider(
          "application/octet-stream", [body, endless = reply.endless, cut = reply.cut](
                                          std::size_t offset, httplib::DataSink& sink) {
            // Until the client goes: a failed write ends the answer.
            if (endless && !body->empty())
              return sink.write(body->data(), body->size());
            // Several chunks, so the client sees the body arrive in pieces.
            if (offset < body->size()) {
              const std::size_t piece = std::min<std::size_t>(4096, body->size() - offset);
              sink.write(body->data() + offset, piece);
            } else if (cut) {
              return false;
            } else {
              sink.done();
            }
            return true;
          });
    } else {
      response.set_content(reply.body, "application/octet-stream");
    }
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);

  const int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0)
    throw std::runtime_error("https fake: cannot bind");
  port_ = static_cast<std::uint16_t>(port);
  listener_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running())
    std::this_thread::yield();
}

HttpsFake::~HttpsFake() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_->stop();
  if (listener_.joinable())
    listener_.join();
  server_.reset();
}

std::string HttpsFake::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void HttpsFake::set_reply(const std::string& path, FakeReply reply) {
  const std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

void HttpsFake::set_default_reply(FakeReply reply) {
  const std::lock_guard lock(mutex_);
  default_reply_ = std::move(reply);
}

void HttpsFake::set_handler(const std::string& path, FakeHandler handler) {
  const std::lock_guard lock(mutex_);
  handlers_[path] = std::move(handler);
}

FakeReply HttpsFake::reply_for(const RecordedRequest& request) const {
  FakeHandler handler;
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = handlers_.find(request.path); found != handlers_.end()) {
      handler = found->second;
    } else {
      const auto reply = replies_.find(request.path);
      return reply == replies_.end() ? default_reply_ : reply->second;
    }
  }
  // Outside the lock: a handler may wait for the test.
  return handler(request);
}

std::vector<RecordedRequest> HttpsFake::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

bool HttpsFake::wait_for_requests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

}  // namespace kovra::test
