/*
 * Answers HTTPS requests from a table of scripted replies and builds the signed catalog that goes
 * into it. Each scripted path gets the same handler, which looks its reply up in the table when a
 * request comes, so set_down() takes hold at once on paths scripted earlier. Paths without a
 * script get the fake's default reply instead, and the mutex guards the table and the outage flag
 * between the test and the handlers.
 */
#include "tests/scenarios/data_host_peer.h"

#include "tests/scenarios/harness.h"

#include <fmt/format.h>

#include <chrono>

namespace kovra::test::scenario {

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

DataHostPeer::DataHostPeer(Harness& h) : fake_(h.ca()) {
  h.config.document_keys = {key()};
  h.config.catalog_url = fake_.url(kCatalogPath);
  h.config.data_base_url = fake_.url("/");
  fake_.set_default_reply(FakeReply{}.with_status(404));
}

std::string DataHostPeer::catalog_text(const CatalogDocument& catalog) const {
  std::string servers;
  for (const auto& s : catalog.servers) {
    if (!servers.empty())
      servers += ",";
    const std::string passport =
        s.passport ? fmt::format(R"(,"passport_key":"{}")", key()) : std::string();
    // Doubled braces come out as single ones. Values go in unescaped, so they must need no JSON
    // escaping; an empty name with id "eu-1" becomes "Server eu-1".
    servers += fmt::format(R"({{"id":"{}","name":"{}","host":"{}","port":{},"query_port":{}{}{}}})",
                           s.id, s.name.empty() ? "Server " + s.id : s.name, s.host, s.port,
                           s.query_port, passport, s.extra);
  }
  return fmt::format(R"({{"schema":{},"revision":{},"expires_at":{}{},"servers":[{}]}})",
                     catalog.schema, catalog.revision, catalog.expires_at, catalog.extra, servers);
}

void DataHostPeer::serve_catalog(const CatalogDocument& catalog) {
  std::string body = catalog_text(catalog);
  // Signed before the move below empties body, and over the very bytes that are served.
  std::string sig = sign(body);
  serve(kCatalogPath, std::move(body));
  serve(kCatalogSignaturePath, std::move(sig));
}

void DataHostPeer::serve(std::string_view path, std::string body) {
  script(path, FakeReply{}.with_body(std::move(body)));
}

void DataHostPeer::serve_status(std::string_view path, int status) {
  script(path, FakeReply{}.with_status(status));
}

void DataHostPeer::stall(std::string_view path) {
  script(path, FakeReply{}.with_stall());
}

void DataHostPeer::set_down(bool down) {
  {
    std::lock_guard lock(mutex_);
    down_ = down;
  }
  // Paths without a script are missing documents; an outage covers them too.
  fake_.set_default_reply(FakeReply{}.with_status(down ? 503 : 404));
}

std::size_t DataHostPeer::requests_for(std::string_view path) const {
  std::size_t n = 0;
  for (const auto& request : fake_.requests())
    if (request.path == path)
      ++n;
  return n;
}

void DataHostPeer::script(std::string_view path, FakeReply reply) {
  {
    // Released before the fake is called: its handlers take this same mutex in answer().
    std::lock_guard lock(mutex_);
    replies_.insert_or_assign(std::string(path), std::move(reply));
  }
  fake_.set_handler(std::string(path),
                    [this](const RecordedRequest& request) { return answer(request); });
}

FakeReply DataHostPeer::answer(const RecordedRequest& request) const {
  std::lock_guard lock(mutex_);
  // Checked before the table, whose replies stay as they are and count again once the outage ends.
  if (down_)
    return FakeReply{}.with_status(503);
  const auto it = replies_.find(request.path);
  if (it == replies_.end())
    return FakeReply{}.with_status(404);
  return it->second;
}

}  // namespace kovra::test::scenario
