#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "build_version.h"

namespace kovra::platform {

// Every request's user agent: this product and the launcher's version.
inline constexpr std::string_view kUserAgentProduct = "launcher/";

struct HttpClientOptions {
  std::string user_agent = std::string(kUserAgentProduct).append(kBuildVersion);
  // Name look-up, TCP connection and TLS handshake together.
  std::chrono::milliseconds connect_timeout{10000};
  // One whole request, to the last byte of the answer body.
  std::chrono::milliseconds request_timeout{20000};
  // An answer that comes slower than `stall_speed` bytes a second for this long is ended as timed
  // out (none: no such limit).
  std::optional<std::chrono::seconds> stall_timeout;
  std::uint32_t stall_speed = 1;
  // When set, a request also ends as timed out once this time plus its body at `stall_speed` has
  // passed since it began: the length its answer announces, or the request's limit while none is
  // announced (see sized_deadline_of).
  std::optional<std::chrono::seconds> sized_deadline;
  // PEM certificates trusted in addition to the system's roots (tests add the CA of their local
  // server).
  std::vector<std::string> extra_ca_pem;
  // "host:port:connect-host:connect-port" entries: requests for host:port connect to the other
  // place while the name and certificate checks keep the first (tests reach their local servers).
  std::vector<std::string> connect_to;
};

// The one HTTPS client of the process: https only, certificates always checked, redirects never
// followed; its connections are kept between requests. Shared without a lock.
class HttpClient;

// The client, or "TLS setup: " and the reason it could not be built.
[[nodiscard]] std::expected<std::shared_ptr<HttpClient>, std::string> build_http_client(
    const HttpClientOptions& options = {});

struct HttpRequest {
  std::string url;
  bool post = false;
  std::optional<std::string> key;   // sent as "Authorization: Bearer <key>"
  std::optional<std::string> body;  // sent as application/json
  std::uint64_t limit = 0;          // largest answer body accepted, in bytes
  // Stop once the headers are in, whatever the status: the answer comes without a body, and the
  // limit does not apply.
  bool headers_only = false;
  // Refuse to send the request over a connection to this computer, a private or link-local
  // network or an unspecified address, however the name resolved (for links from outside).
  bool public_address_only = false;
  std::optional<std::string> accept = std::nullopt;  // the Accept header's value
  // When set, the body goes here piece by piece as it comes, within the limit, and the answer's
  // body stays empty; a failure of the sink ends the request with its text.
  std::function<std::expected<void, std::string>(std::string_view piece)> body_sink = nullptr;
};

// How a failed request is described in short.
enum class HttpErrorKind : std::uint8_t { Timeout, Connect, Redirect, Body, Request };

// What a failed request means for the connection checkup.
enum class HttpFailureKind : std::uint8_t {
  Dns = 1,
  TimedOut = 2,
  Refused = 3,
  Tls = 4,
  Failed = 5
};

// A transport failure: its short kind, the chain of cause texts for people (outermost first) and
// the checkup's kind, which the network stack's error code decides (the texts never do).
struct HttpError {
  HttpErrorKind kind = HttpErrorKind::Request;
  std::vector<std::string> causes;
  HttpFailureKind failure = HttpFailureKind::Failed;

  friend bool operator==(const HttpError&, const HttpError&) = default;
};

// The failure text of a request refused by `public_address_only`.
inline constexpr std::string_view kAddressRefusedText = "address not public";

// "timed out", "cannot connect", "redirect refused", "broken answer" or "request failed", with ": "
// and the innermost cause's text when there is one.
[[nodiscard]] std::string http_error_text(const HttpError& error);

// How far the answer had come when a request failed.
enum class AnswerStage : std::uint8_t {
  Unsent,   // the request had not gone out
  Awaited,  // sent, and no whole line of the answer had come
  Begun,    // the answer's status line had come
};

// The error of a libcurl result code (`detail` is libcurl's own description, or null for its
// generic text). An answer that begins and then breaks off is a broken answer, not a connection
// refused; a header or trailer line beyond libcurl's size limit (which libcurl reports as lack of
// memory) is named as such.
[[nodiscard]] HttpError http_error_from_code(int curl_code, const char* detail, AnswerStage stage);

// A time-out is always kind 2; otherwise the kind the error code gave.
[[nodiscard]] HttpFailureKind classify_http_error(const HttpError& error);

// An answer. The body is read only for a status from 200 to 299 of a request that asks for it;
// otherwise it is empty.
struct HttpAnswer {
  std::uint16_t status = 0;
  std::string body;
  std::optional<std::string> date;  // the Date header, when the answer had one

  friend bool operator==(const HttpAnswer&, const HttpAnswer&) = default;
};

struct HttpFailed {
  std::string text;
  std::optional<HttpError> error;  // present for transport failures
};

struct HttpCancelled {};

using HttpOutcome = std::variant<HttpAnswer, HttpFailed, HttpCancelled>;

// The time a request of `options` may take whose body is `size` bytes, under its sized deadline
// (never beyond the request timeout); none without a sized deadline.
[[nodiscard]] std::optional<std::chrono::milliseconds> sized_deadline_of(
    const HttpClientOptions& options, std::uint64_t size);

// The cause text of a request ended by its sized deadline.
inline constexpr std::string_view kTooSlowForItsSizeText =
    "the answer came too slowly for its size";

// Blocks until the answer, a failure or the stop request; a stop ends the request promptly (its
// connection with it) as cancelled. A bearer key holding a control byte fails with "bad key" before
// anything is sent. A body without length that runs to the end of the connection is whole only
// when the peer ended the TLS session with close_notify; a connection simply closed gives "broken
// answer", since it may have been cut anywhere in the body. Header and trailer lines beyond 300 KiB
// together, or one trailer line beyond libcurl's limit, give "broken answer: header too large".
[[nodiscard]] HttpOutcome http_request(HttpClient& client, const HttpRequest& request,
                                       std::stop_token stop);

}  // namespace kovra::platform
