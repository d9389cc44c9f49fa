#include "platform/net/http.h"

#include "build_version.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/https_fake.h"
#include "tests/support/sockets.h"
#include "tests/support/test_certs.h"
#include "tests/support/tls_cut_peer.h"

namespace kovra::platform {
namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using test::HttpsFake;
using test::TestCa;

std::shared_ptr<HttpClient> client_trusting(const TestCa& ca,
                                            std::chrono::milliseconds request_timeout = 20s) {
  HttpClientOptions options;
  options.extra_ca_pem = {ca.pem()};
  options.request_timeout = request_timeout;
  auto client = build_http_client(options);
  EXPECT_TRUE(client) << client.error();
  return *client;
}

HttpAnswer answer_of(const HttpOutcome& outcome) {
  if (const auto* failed = std::get_if<HttpFailed>(&outcome))
    ADD_FAILURE() << "failed: " << failed->text;
  if (std::holds_alternative<HttpCancelled>(outcome))
    ADD_FAILURE() << "cancelled";
  const auto* answer = std::get_if<HttpAnswer>(&outcome);
  return answer ? *answer : HttpAnswer{};
}

HttpFailed failure_of(const HttpOutcome& outcome) {
  const auto* failed = std::get_if<HttpFailed>(&outcome);
  if (!failed)
    ADD_FAILURE() << "expected a failure";
  return failed ? *failed : HttpFailed{};
}

HttpRequest get(const std::string& url, std::uint64_t limit = 1 << 20) {
  return HttpRequest{url, false, {}, {}, limit};
}

class HttpRequestTest : public ::testing::Test {
 protected:
  TestCa ca;
  HttpsFake fake{ca};
  std::shared_ptr<HttpClient> client =
      client_trusting(ca);  // destroyed before the fake: its connections close first
};

TEST_F(HttpRequestTest, GetReturnsTheBodyAndSendsTheUserAgent) {
  fake.set_reply("/news", FakeReply{}.with_body("hello"));
  const HttpOutcome outcome = http_request(*client, get(fake.url("/news")), {});
  EXPECT_EQ(answer_of(outcome), (HttpAnswer{200, "hello", std::nullopt}));

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("user-agent"), "launcher/" + std::string(kBuildVersion));
  EXPECT_EQ(requests[0].header("authorization"), std::nullopt);
}

TEST_F(HttpRequestTest, PostSendsTheKeyAndTheJsonBody) {
  const HttpRequest request{fake.url("/auth/launcher/token"), true, "k3y", R"({"code":"x"})", 1024};
  EXPECT_EQ(answer_of(http_request(*client, request, {})).status, 200);

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer k3y");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  EXPECT_EQ(requests[0].body, R"({"code":"x"})");
}

TEST_F(HttpRequestTest, PostWithoutBodySendsNoContentType) {
  const HttpRequest request{fake.url("/auth/launcher/logout"), true, "k", std::nullopt, 1024};
  EXPECT_EQ(answer_of(http_request(*client, request, {})).status, 200);
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("content-type"), std::nullopt);
  EXPECT_EQ(requests[0].body, "");
}

TEST_F(HttpRequestTest, StatusOutsideSuccessIsAnsweredWithoutItsBody) {
  for (const int status : {401, 404, 500, 204}) {
    fake.set_reply("/s",
                   FakeReply{}.with_status(status).with_body(status == 204 ? "" : "server text"));
    EXPECT_EQ(answer_of(http_request(*client, get(fake.url("/s")), {})),
              (HttpAnswer{static_cast<std::uint16_t>(status), "", std::nullopt}))
        << status;
  }
}

TEST_F(HttpRequestTest, HeadersOnlyAnswersAnyStatusWithItsDateAndNoBody) {
  for (const bool chunked : {false, true}) {
    fake.set_reply("/big", FakeReply{}.with_body(std::string(100'000, 'x')).with_date("Wed"));
    if (chunked) {
      fake.set_reply(
          "/big", FakeReply{}.with_body(std::string(100'000, 'x')).with_chunked().with_date("Wed"));
    }
    HttpRequest request = get(fake.url("/big"));
    request.limit = 0;
    // Without the mode, a limit of 0 refuses the body.
    EXPECT_FALSE(std::holds_alternative<HttpAnswer>(http_request(*client, request, {})));
    request.headers_only = true;
    EXPECT_EQ(answer_of(http_request(*client, request, {})), (HttpAnswer{200, "", "Wed"}))
        << chunked;
  }
  fake.set_reply("/gone", FakeReply{}.with_status(404).with_body("text").with_date("Thu"));
  HttpRequest request = get(fake.url("/gone"));
  request.headers_only = true;
  EXPECT_EQ(answer_of(http_request(*client, request, {})), (HttpAnswer{404, "", "Thu"}));
}

TEST_F(HttpRequestTest, RedirectIsNotFollowed) {
  fake.set_reply("/old",
                 FakeReply{}.with_status(302).with_body("moved").with_location(fake.url("/new")));
  fake.set_reply("/new", FakeReply{}.with_body("should never be fetched"));
  const HttpOutcome outcome = http_request(*client, get(fake.url("/old")), {});
  EXPECT_EQ(answer_of(outcome), (HttpAnswer{302, "", std::nullopt}));
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].path, "/old");
}

TEST_F(HttpRequestTest, BodyLimitHoldsWithAndWithoutContentLength) {
  constexpr std::uint64_t kLimit = 100000;
  struct Case {
    bool chunked;
    std::uint64_t size;
    bool accepted;
  };
  const Case cases[] = {
      {false, kLimit - 1, true}, {false, kLimit, true}, {false, kLimit + 1, false},
      {true, kLimit - 1, true},  {true, kLimit, true},  {true, kLimit + 1, false},
      {false, 0, true},          {true, 0, true},
  };
  for (const Case& c : cases) {
    const std::string body(c.size, 'b');
    FakeReply reply = FakeReply{}.with_body(body);
    if (c.chunked)
      reply.with_chunked();
    fake.set_reply("/doc", reply);
    const HttpOutcome outcome = http_request(*client, get(fake.url("/doc"), kLimit), {});
    if (c.accepted) {
      EXPECT_EQ(answer_of(outcome).body.size(), c.size) << c.chunked << " " << c.size;
    } else {
      EXPECT_EQ(failure_of(outcome).text, "larger than 100000 bytes") << c.chunked << " " << c.size;
    }
  }
}

TEST_F(HttpRequestTest, DateHeaderIsKept) {
  fake.set_reply("/", FakeReply{}.with_date("Tue, 06 Jan 2026 10:00:00 GMT"));
  EXPECT_EQ(answer_of(http_request(*client, get(fake.url("/")), {})).date,
            "Tue, 06 Jan 2026 10:00:00 GMT");
}

TEST_F(HttpRequestTest, KeyWithAControlByteIsRefusedBeforeAnyConnection) {
  struct Case {
    std::string key;
    bool sent;
  };
  const Case cases[] = {
      {"line\nbreak", false}, {"carriage\rreturn", false}, {std::string("nul\0byte", 8), false},
      {"del\x7F", false},     {"tab\there", true},         {"caf\xC3\xA9", true},
  };
  for (const Case& c : cases) {
    const std::size_t before = fake.requests().size();
    const HttpOutcome outcome =
        http_request(*client, HttpRequest{fake.url("/me"), false, c.key, {}, 100}, {});
    if (c.sent) {
      EXPECT_EQ(answer_of(outcome).status, 200);
      EXPECT_EQ(fake.requests().back().header("authorization"), "Bearer " + c.key);
    } else {
      EXPECT_EQ(failure_of(outcome).text, "bad key");
      EXPECT_EQ(fake.requests().size(), before);
    }
  }
}

TEST_F(HttpRequestTest, PlainHttpIsRefusedWithoutConnecting) {
  const std::string url = "http://127.0.0.1:" + std::to_string(fake.port()) + "/";
  const HttpFailed failed = failure_of(http_request(*client, get(url), {}));
  EXPECT_TRUE(failed.text.starts_with("request failed: ")) << failed.text;
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(HttpRequestTest, AddressWithALineBreakIsRefused) {
  const HttpFailed failed =
      failure_of(http_request(*client, get(fake.url("/a\r\nX-Injected: yes")), {}));
  EXPECT_TRUE(failed.text.starts_with("request failed: ")) << failed.text;
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(HttpRequestTest, StalledServerEndsAtTheRequestDeadline) {
  auto quick = client_trusting(ca, 300ms);
  fake.set_reply("/stall", FakeReply{}.with_stall());
  const HttpFailed failed = failure_of(http_request(*quick, get(fake.url("/stall")), {}));
  EXPECT_TRUE(failed.text.starts_with("timed out")) << failed.text;
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(classify_http_error(*failed.error), HttpFailureKind::TimedOut);
}

// An answer that stops coming ends at the stall limit, long before the request's own deadline.
TEST_F(HttpRequestTest, AnAnswerThatStopsComingEndsAtTheStallLimit) {
  HttpClientOptions options;
  options.extra_ca_pem = {ca.pem()};
  options.request_timeout = 2min;
  options.stall_timeout = 1s;
  auto stalling = build_http_client(options);
  ASSERT_TRUE(stalling) << stalling.error();
  fake.set_reply("/stall", FakeReply{}.with_stall());
  const HttpFailed failed = failure_of(http_request(**stalling, get(fake.url("/stall")), {}));
  EXPECT_TRUE(failed.text.starts_with("timed out")) << failed.text;
  // libcurl's own words for its speed limit, which the request's deadline does not use.
  EXPECT_NE(failed.text.find("too slow"), std::string::npos) << failed.text;
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(classify_http_error(*failed.error), HttpFailureKind::TimedOut);
}

TEST_F(HttpRequestTest, TheAcceptHeaderIsTheRequestsOwn) {
  HttpRequest request = get(fake.url("/manifest"));
  request.accept = "application/json";
  EXPECT_EQ(answer_of(http_request(*client, request, {})).status, 200);
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].headers.count("accept"), 1U);
  EXPECT_EQ(requests[0].header("accept"), "application/json");
}

TEST_F(HttpRequestTest, CancellingInFlightEndsTheRequest) {
  fake.set_reply("/stall", FakeReply{}.with_stall());
  std::stop_source stop;
  HttpOutcome outcome;
  std::thread caller(
      [&] { outcome = http_request(*client, get(fake.url("/stall")), stop.get_token()); });
  ASSERT_TRUE(fake.wait_for_requests(1));
  stop.request_stop();
  caller.join();
  EXPECT_TRUE(std::holds_alternative<HttpCancelled>(outcome));
}

TEST_F(HttpRequestTest, AlreadyCancelledSendsNothing) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_TRUE(std::holds_alternative<HttpCancelled>(
      http_request(*client, get(fake.url("/")), stop.get_token())));
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(HttpRequestTest, ManyThreadsShareOneClient) {
  fake.set_default_reply(FakeReply{}.with_body("shared"));
  // Each thread's first request makes a connection, and each connection's handshake reads the
  // system's trusted roots: under Wine on a busy machine eight such reads at once took longer than
  // the usual limits. What is tested is the sharing, so the limits are ones no machine reaches.
  HttpClientOptions options;
  options.extra_ca_pem = {ca.pem()};
  options.connect_timeout = 10min;
  options.request_timeout = 10min;
  const auto shared = build_http_client(options);
  ASSERT_TRUE(shared) << shared.error();
  std::atomic<int> answered{0};
  std::mutex failures_mutex;
  std::vector<std::string> failures;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        const HttpOutcome outcome = http_request(**shared, get(fake.url("/x")), {});
        const auto* answer = std::get_if<HttpAnswer>(&outcome);
        if (answer && answer->body == "shared") {
          ++answered;
        } else if (const auto* failed = std::get_if<HttpFailed>(&outcome)) {
          const std::lock_guard lock(failures_mutex);
          failures.push_back(failed->text);
        }
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(answered.load(), 40) << testing::PrintToString(failures);
}

// A body that runs to the end of the connection is whole only when the peer closed the TLS session
// properly; a connection cut without close_notify may have lost the end of it.
TEST(HttpRequest, CloseDelimitedBodyNeedsTheTlsCloseNotify) {
  using Ending = test::TlsCutPeer::Ending;
  const std::string close_delimited = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\ncover bytes";
  const std::string with_length =
      "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\ncover bytes";
  struct Case {
    const char* name;
    const std::string& answer;
    Ending ending;
    bool whole;
  };
  const Case cases[] = {
      {"close-delimited, close_notify", close_delimited, Ending::CloseNotify, true},
      {"close-delimited, cut", close_delimited, Ending::Cut, false},
      {"content length, cut after the body", with_length, Ending::Cut, true},
  };
  const TestCa ca;
  for (const Case& c : cases) {
    const test::TlsCutPeer peer(ca, c.answer, c.ending);
    auto client = client_trusting(ca);
    const HttpOutcome outcome = http_request(*client, get(peer.url("/cover")), {});
    if (c.whole) {
      EXPECT_EQ(answer_of(outcome).body, "cover bytes") << c.name;
      continue;
    }
    const HttpFailed failed = failure_of(outcome);
    EXPECT_TRUE(failed.text.starts_with("broken answer")) << c.name << ": " << failed.text;
    ASSERT_TRUE(failed.error) << c.name;
    EXPECT_EQ(classify_http_error(*failed.error), HttpFailureKind::Failed) << c.name;
  }
}

// Answers that begin and then go wrong: each is a broken answer, never a refused connection, and an
// answer whose length is given twice differently is not believed either way.
TEST(HttpRequest, AnswersThatBreakOffAreBrokenAnswers) {
  using Ending = test::TlsCutPeer::Ending;
  const std::string big_line(300 * 1024, 'h');
  std::string many_lines = "HTTP/1.1 200 OK\r\n";
  for (const char name : {'A', 'B', 'C', 'D'})
    many_lines += std::string("X-") + name + ": " + std::string(90 * 1024, name) + "\r\n";
  many_lines += "Content-Length: 2\r\n\r\nok";
  struct Case {
    const char* name;
    std::string answer;
    Ending ending;
    std::string text;  // the whole text, or its beginning when it ends in ": "
  };
  const Case cases[] = {
      {"a 300 KiB header line",
       "HTTP/1.1 200 OK\r\nX-Big: " + big_line + "\r\nContent-Length: 2\r\n\r\nok",
       Ending::CloseNotify, "broken answer: header too large"},
      {"a 300 KiB status line", "HTTP/1.1 200 " + big_line + "\r\nContent-Length: 2\r\n\r\nok",
       Ending::CloseNotify, "broken answer: header too large"},
      {"360 KiB of header lines, each within the line limit", many_lines, Ending::CloseNotify,
       "broken answer: "},
      {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part", Ending::Cut,
       "broken answer: "},
      {"a bad chunk size",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
       Ending::CloseNotify, "broken answer: "},
      {"two different lengths",
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 5\r\n\r\nhello",
       Ending::CloseNotify, "broken answer: two different Content-Length values"},
      {"two different lengths in one line", "HTTP/1.1 200 OK\r\nContent-Length: 5, 2\r\n\r\nhello",
       Ending::CloseNotify, "broken answer: two different Content-Length values"},
      {"two different lengths on a refusal",
       "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nContent-Length: 7\r\n\r\n",
       Ending::CloseNotify, "broken answer: two different Content-Length values"},
  };
  const TestCa ca;
  for (const Case& c : cases) {
    const test::TlsCutPeer peer(ca, c.answer, c.ending);
    auto client = client_trusting(ca);
    const HttpFailed failed = failure_of(http_request(*client, get(peer.url("/doc")), {}));
    if (c.text.ends_with(": ")) {
      EXPECT_TRUE(failed.text.starts_with(c.text)) << c.name << ": " << failed.text;
    } else {
      EXPECT_EQ(failed.text, c.text) << c.name;
    }
    EXPECT_EQ(failed.error ? failed.error->kind : HttpErrorKind::Request, HttpErrorKind::Body)
        << c.name;
    EXPECT_EQ(failed.error ? classify_http_error(*failed.error) : HttpFailureKind::Refused,
              HttpFailureKind::Failed)
        << c.name;
  }
}

// The same length given twice is still one length.
TEST(HttpRequest, ARepeatedEqualLengthIsAccepted) {
  const TestCa ca;
  const test::TlsCutPeer peer(
      ca, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5 , 5\r\n\r\nhello",
      test::TlsCutPeer::Ending::CloseNotify);
  auto client = client_trusting(ca);
  EXPECT_EQ(answer_of(http_request(*client, get(peer.url("/doc")), {})).body, "hello");
}

// Trailer lines after a chunked body count with the header lines against one limit: a peer that
// sends trailers without end gets a broken answer instead of the client's memory.
TEST(HttpRequest, HeaderAndTrailerLinesTogetherStayWithinTheHeaderLimit) {
  using Ending = test::TlsCutPeer::Ending;
  const std::string chunked_ok = "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n";
  const std::string trailer = "X-Trailer: " + std::string(100, 't') + "\r\n";
  std::string big_headers;
  for (const char name : {'A', 'B', 'C'})
    big_headers += std::string("X-") + name + ": " + std::string(60 * 1024, name) + "\r\n";
  struct Case {
    const char* name;
    std::string answer;
    test::TlsCutPeer::More more;
    bool whole;
  };
  const Case cases[] = {
      {"a few trailer lines",
       "HTTP/1.1 200 OK\r\n" + chunked_ok,
       {trailer, 3 * trailer.size(), {}, "\r\n"},
       true},
      {"trailer lines without end",
       "HTTP/1.1 200 OK\r\n" + chunked_ok,
       {trailer, 4u << 20, {}, "\r\n"},
       false},
      {"one trailer line without end",
       "HTTP/1.1 200 OK\r\n" + chunked_ok + "X-Trailer: ",
       {std::string(1024, 't'), 4u << 20, {}, "\r\n"},
       false},
      {"180 KiB of header lines and as much of trailer lines",
       "HTTP/1.1 200 OK\r\n" + big_headers + chunked_ok,
       {trailer, 180 * 1024, {}, "\r\n"},
       false},
  };
  const TestCa ca;
  for (const Case& c : cases) {
    const test::TlsCutPeer peer(ca, c.answer, Ending::CloseNotify, c.more);
    auto client = client_trusting(ca);
    const HttpOutcome outcome = http_request(*client, get(peer.url("/doc")), {});
    if (c.whole) {
      EXPECT_EQ(answer_of(outcome).body, "ok") << c.name;
      continue;
    }
    const HttpFailed failed = failure_of(outcome);
    EXPECT_EQ(failed.text, "broken answer: header too large") << c.name;
    EXPECT_EQ(failed.error ? failed.error->kind : HttpErrorKind::Request, HttpErrorKind::Body)
        << c.name;
  }
}

// An answer that keeps coming, but slower than the stall speed, ends at the stall limit: a drip
// cannot hold a request open until its deadline.
TEST(HttpRequest, AnAnswerThatDripsBelowTheStallSpeedEndsAtTheStallLimit) {
  const TestCa ca;
  const test::TlsCutPeer peer(ca, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n",
                              test::TlsCutPeer::Ending::Cut, {"ab", 100000, 50ms, ""});
  HttpClientOptions options;
  options.extra_ca_pem = {ca.pem()};
  options.request_timeout = 60s;
  options.stall_timeout = 1s;
  options.stall_speed = 1024;
  auto client = build_http_client(options);
  ASSERT_TRUE(client) << client.error();
  const HttpFailed failed = failure_of(http_request(**client, get(peer.url("/drip")), {}));
  EXPECT_TRUE(failed.text.starts_with("timed out")) << failed.text;
  EXPECT_NE(failed.text.find("too slow"), std::string::npos) << failed.text;
}

// Under a sized deadline a request ends once its body is late for its size at the stall speed:
// the length the answer announced, or the request's limit when it announces none.
TEST(HttpRequest, ASizedDeadlineEndsABodyThatIsLateForItsSize) {
  struct Case {
    const char* name;
    std::string answer;
  };
  const Case cases[] = {
      {"announced length", "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\nx"},
      {"no length: the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n"},
  };
  const TestCa ca;
  for (const Case& c : cases) {
    // The peer says no more after the first byte, until the client goes.
    const test::TlsCutPeer peer(ca, c.answer, test::TlsCutPeer::Ending::Cut, {"y", 1, 10min, ""});
    HttpClientOptions options;
    options.extra_ca_pem = {ca.pem()};
    options.request_timeout = 60s;
    options.stall_speed = 1000;
    options.sized_deadline = 1s;
    auto client = build_http_client(options);
    ASSERT_TRUE(client) << client.error();
    const HttpFailed failed = failure_of(http_request(**client, get(peer.url("/doc"), 2000), {}));
    EXPECT_EQ(failed.text, "timed out: the answer came too slowly for its size") << c.name;
    ASSERT_TRUE(failed.error) << c.name;
    EXPECT_EQ(classify_http_error(*failed.error), HttpFailureKind::TimedOut) << c.name;
  }
}

TEST(HttpRequest, TheSizedDeadlineGrowsWithTheSizeUpToTheRequestTimeout) {
  HttpClientOptions options;
  options.request_timeout = 1800s;
  options.stall_speed = 1000;
  EXPECT_EQ(sized_deadline_of(options, 5000), std::nullopt) << "none without a sized deadline";
  options.sized_deadline = 60s;
  const std::pair<std::uint64_t, std::chrono::milliseconds> cases[] = {
      {0, 60s},
      {1, 61s},
      {1000, 61s},
      {1001, 62s},
      {1'740'000, 1800s},
      {1'740'001, 1800s},
      {std::numeric_limits<std::uint64_t>::max(), 1800s},
  };
  for (const auto& [size, deadline] : cases)
    EXPECT_EQ(sized_deadline_of(options, size), deadline) << size;
  options.sized_deadline = 2000s;
  EXPECT_EQ(sized_deadline_of(options, 0), 1800s);
  options.stall_speed = 0;
  options.sized_deadline = 60s;
  EXPECT_EQ(sized_deadline_of(options, 10), 70s) << "a speed of 0 counts as 1";
}

TEST(HttpRequest, ClosedPortCannotConnect) {
  // Take a free port and close it again, so nothing listens there.
  test::start_sockets();
  const test::SocketHandle socket = test::open_socket(AF_INET, SOCK_STREAM);
  ASSERT_NE(socket, test::kNoSocket);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  test::SocketLength length = sizeof address;
  ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
  test::close_socket(socket);

  auto client = build_http_client();
  ASSERT_TRUE(client);
  const std::string url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  const HttpFailed failed = failure_of(http_request(**client, get(url), {}));
  EXPECT_TRUE(failed.text.starts_with("cannot connect: ")) << failed.text;
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(classify_http_error(*failed.error), HttpFailureKind::Refused);
}

TEST(HttpRequest, CertificateTheClientDoesNotTrustIsRefused) {
  const TestCa trusted;
  const TestCa stranger("Stranger CA");
  struct Case {
    const char* name;
    test::TestCert cert;
  };
  Case cases[] = {
      {"issued by an unknown CA", stranger.issue_server_cert()},
      {"issued for another host", trusted.issue_server_cert("DNS:example.invalid")},
  };
  for (Case& c : cases) {
    HttpsFake fake(c.cert);
    auto client = client_trusting(trusted);
    const HttpFailed failed = failure_of(http_request(*client, get(fake.url("/")), {}));
    EXPECT_TRUE(failed.text.starts_with("cannot connect: ")) << c.name << ": " << failed.text;
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(classify_http_error(*failed.error), HttpFailureKind::Tls) << c.name;
    EXPECT_TRUE(fake.requests().empty()) << c.name;
  }
}

// The client keeps what it parsed of the trusted roots between connections: every new connection
// of one client still takes the test's CA and refuses a stranger's certificate, in any order.
TEST(HttpRequest, EveryNewConnectionOfOneClientTrustsTheSameRoots) {
  const TestCa trusted;
  const TestCa stranger("Stranger CA");
  // Each server is another connection; the client goes first, so that its connections close
  // before the servers stop.
  std::vector<std::unique_ptr<HttpsFake>> good;
  std::vector<std::unique_ptr<HttpsFake>> bad;
  for (int i = 0; i < 2; ++i) {
    good.push_back(std::make_unique<HttpsFake>(trusted));
    good.back()->set_default_reply(FakeReply{}.with_body("ok"));
    bad.push_back(std::make_unique<HttpsFake>(stranger));
  }
  auto client = client_trusting(trusted);
  for (std::size_t i = 0; i < good.size(); ++i) {
    SCOPED_TRACE(i);
    const HttpFailed refused = failure_of(http_request(*client, get(bad[i]->url("/")), {}));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(classify_http_error(*refused.error), HttpFailureKind::Tls) << refused.text;
    EXPECT_EQ(answer_of(http_request(*client, get(good[i]->url("/")), {})).body, "ok");
    EXPECT_TRUE(bad[i]->requests().empty());
  }
}

TEST(HttpRequest, WithoutTheTestCaTheSystemRootsRefuseTheLocalServer) {
  const TestCa ca;
  HttpsFake fake(ca);
  auto client = build_http_client();
  ASSERT_TRUE(client);
  const HttpFailed failed = failure_of(http_request(**client, get(fake.url("/")), {}));
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(classify_http_error(*failed.error), HttpFailureKind::Tls) << failed.text;
}

// Trust in the test's CA is the client's own: another client of the same process, given no extra
// certificate, still refuses the server, whichever goes first.
TEST(HttpRequest, AnExtraCertificateIsTrustedOnlyByTheClientGivenIt) {
  const TestCa ca;
  HttpsFake fake(ca);
  fake.set_default_reply(FakeReply{}.with_body("ok"));
  auto plain = build_http_client();
  ASSERT_TRUE(plain) << plain.error();
  const auto refused = [&] {
    const HttpFailed failed = failure_of(http_request(**plain, get(fake.url("/")), {}));
    return failed.error && classify_http_error(*failed.error) == HttpFailureKind::Tls;
  };
  EXPECT_TRUE(refused());
  auto trusting = client_trusting(ca);
  EXPECT_EQ(answer_of(http_request(*trusting, get(fake.url("/")), {})).body, "ok");
  EXPECT_TRUE(refused());
  EXPECT_EQ(fake.requests().size(), 1U);
}

}  // namespace
}  // namespace kovra::platform

namespace kovra::platform {
namespace {

TEST(HttpRequest, PublicAddressOnlyRefusesANameThatResolvesToThisComputer) {
  const TestCa ca;
  HttpsFake fake(ca.issue_server_cert("DNS:covers.kovra.test,IP:127.0.0.1"));
  fake.set_default_reply(FakeReply{}.with_body("picture"));
  HttpClientOptions options;
  options.extra_ca_pem = {ca.pem()};
  // The name stands for a host that a link from outside names; it connects to loopback.
  options.connect_to = {"covers.kovra.test:443:127.0.0.1:" + std::to_string(fake.port())};
  auto client = build_http_client(options);
  ASSERT_TRUE(client) << client.error();

  auto request = get("https://covers.kovra.test/c.png");
  const HttpAnswer reached = answer_of(http_request(**client, request, {}));
  EXPECT_EQ(reached.body, "picture");  // the name checks keep the name, not the place

  request.public_address_only = true;
  const HttpFailed refused = failure_of(http_request(**client, request, {}));
  EXPECT_EQ(refused.text, "cannot connect: address not public");
  // The kept connection of the first request is checked as well: nothing more arrived.
  EXPECT_EQ(fake.requests().size(), 1u);

  const HttpFailed literal = failure_of(http_request(**client,
                                                     [&] {
                                                       auto direct = get(fake.url("/c.png"));
                                                       direct.public_address_only = true;
                                                       return direct;
                                                     }(),
                                                     {}));
  EXPECT_EQ(literal.text, "cannot connect: address not public");
  EXPECT_EQ(fake.requests().size(), 1u);
}

}  // namespace
}  // namespace kovra::platform
