#include "platform/net/http.h"

#include "core/network/address_scope.h"
#include "platform/net/trust_roots.h"
#include "platform/storage/files.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <mutex>
#include <optional>

#include <fmt/format.h>

namespace kovra::platform {

namespace {

constexpr std::size_t kIdleTransfers = 8;

// The cause texts of answers that the client will not take.
constexpr std::string_view kHeaderTooLargeText = "header too large";
// The most header bytes one answer may bring: its header lines and the trailer lines after a
// chunked body together, as much as libcurl allows the header lines alone. libcurl hands every
// trailer line to the header callback with no limit of its own, so a peer that sends trailers
// without end would otherwise grow the request's memory for as long as it likes.
constexpr std::size_t kHeaderLimit = 300 * 1024;
// libcurl's own text for a trailer line beyond the size of its buffer.
constexpr std::string_view kChunkedOutOfMemoryText = "Out of memory in chunked-encoding";
constexpr std::string_view kTwoLengthsText = "two different Content-Length values";
constexpr long kPollSliceMs = 100;

// One easy handle inside its own multi handle. The multi handle keeps the connections, so a
// transfer that goes back to the client's pool keeps them for the next request; the multi interface
// lets a stop request end it at once.
struct Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (easy)
      curl_easy_cleanup(easy);
    if (multi)
      curl_multi_cleanup(multi);
  }
};

// Whether the peer ended the TLS session properly (close_notify). libcurl takes a connection that
// is simply closed for the end of a body that runs to the end of the connection, so the launcher
// watches for the alert itself. libcurl makes one TLS context per connection; the flag hangs on
// it and is shared with the request that reads the answer, which may look after the connection
// is gone.
struct TlsEnd {
  std::atomic<bool> close_notify{false};
};
using TlsEndPtr = std::shared_ptr<TlsEnd>;

void free_tls_end(void* /*parent*/, void* pointer, CRYPTO_EX_DATA* /*data*/, int /*index*/,
                  long /*arg*/, void* /*argp*/) {
  delete static_cast<TlsEndPtr*>(pointer);
}

int tls_end_index() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, &free_tls_end);
  return index;
}

TlsEndPtr tls_end_of(const SSL_CTX* ctx) {
  const auto* end = static_cast<const TlsEndPtr*>(SSL_CTX_get_ex_data(ctx, tls_end_index()));
  return end ? *end : nullptr;
}

void on_tls_info(const SSL* ssl, int where, int value) {
  // For alerts the value holds the level in its high byte and the description in its low byte.
  if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (value & 0xFF) != SSL_AD_CLOSE_NOTIFY)
    return;
  if (const TlsEndPtr end = tls_end_of(SSL_get_SSL_CTX(ssl)))
    end->close_notify = true;
}

void watch_tls_end(SSL_CTX* ctx) {
  auto* end = new TlsEndPtr(std::make_shared<TlsEnd>());
  if (SSL_CTX_set_ex_data(ctx, tls_end_index(), end) != 1) {
    delete end;
    return;
  }
  SSL_CTX_set_info_callback(ctx, &on_tls_info);
}

std::expected<void, std::string> global_init() {
  // libcurl's process-wide set-up (its TLS engine's included) happens once; later clients reuse it.
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK)
    return std::unexpected(std::string(curl_easy_strerror(code)));
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if ((info->features & CURL_VERSION_SSL) == 0 || info->ssl_version == nullptr) {
    return std::unexpected(std::string("libcurl has no TLS support"));
  }
  if (std::string_view(info->ssl_version).find("OpenSSL") == std::string_view::npos) {
    return std::unexpected(fmt::format("unsupported TLS library {}", info->ssl_version));
  }
  return {};
}

struct Exchange;
// Keeps why the connection's trusted roots could not be set up, for the request's failure text.
void note_trust_failure(CURL* easy, std::string text);

}  // namespace

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options) : options_(std::move(options)) {}
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient() {
    idle_.clear();
    if (share_)
      curl_share_cleanup(share_);
  }

  std::expected<void, std::string> init() {
    std::vector<X509Ptr> extra_cas;
    for (const std::string& pem : options_.extra_ca_pem) {
      BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
      if (!bio)
        return std::unexpected(std::string("out of memory"));
      std::size_t found = 0;
      while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        extra_cas.emplace_back(cert);
        ++found;
      }
      BIO_free(bio);
      if (found == 0)
        return std::unexpected(std::string("bad CA certificate"));
    }
    trust_.emplace(system_root_source(), std::move(extra_cas));
    share_ = curl_share_init();
    if (!share_)
      return std::unexpected(std::string("cannot create the shared cache"));
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &HttpClient::lock_share);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &HttpClient::unlock_share);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    return {};
  }

  [[nodiscard]] const HttpClientOptions& options() const { return options_; }
  [[nodiscard]] CURLSH* share() const { return share_; }

  std::unique_ptr<Transfer> take_transfer() {
    {
      const std::lock_guard lock(pool_mutex_);
      if (!idle_.empty()) {
        auto transfer = std::move(idle_.back());
        idle_.pop_back();
        return transfer;
      }
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->multi = curl_multi_init();
    transfer->easy = curl_easy_init();
    if (!transfer->multi || !transfer->easy)
      return nullptr;
    return transfer;
  }

  void give_back(std::unique_ptr<Transfer> transfer) {
    const std::lock_guard lock(pool_mutex_);
    if (idle_.size() < kIdleTransfers)
      idle_.push_back(std::move(transfer));
  }

  // Runs for every new connection, whose store libcurl leaves empty.
  static CURLcode prepare_tls(CURL* easy, void* ssl_ctx, void* user) {
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    watch_tls_end(ctx);
    auto* self = static_cast<HttpClient*>(user);
    auto filled = self->trust_->fill(SSL_CTX_get_cert_store(ctx), wall_clock_ns());
    if (!filled) {
      note_trust_failure(easy, std::move(filled.error()));
      return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
  }

 private:
  static void lock_share(CURL* /*easy*/, curl_lock_data data, curl_lock_access /*access*/,
                         void* user) {
    static_cast<HttpClient*>(user)->share_locks_.at(static_cast<std::size_t>(data)).lock();
  }
  static void unlock_share(CURL* /*easy*/, curl_lock_data data, void* user) {
    static_cast<HttpClient*>(user)->share_locks_.at(static_cast<std::size_t>(data)).unlock();
  }

  HttpClientOptions options_;
  std::optional<TrustRoots> trust_;
  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks_;
  std::mutex pool_mutex_;
  std::vector<std::unique_ptr<Transfer>> idle_;
};

std::expected<std::shared_ptr<HttpClient>, std::string> build_http_client(
    const HttpClientOptions& options) {
  if (auto ready = global_init(); !ready)
    return std::unexpected("TLS setup: " + ready.error());
  auto client = std::make_shared<HttpClient>(options);
  if (auto ready = client->init(); !ready)
    return std::unexpected("TLS setup: " + ready.error());
  return client;
}

namespace {

// What the callbacks learn while one request runs.
struct Exchange {
  CURL* easy = nullptr;
  std::uint64_t limit = 0;
  bool headers_only = false;
  std::uint16_t status = 0;
  std::optional<std::string> date;
  bool headers_done = false;
  bool answer_begun = false;            // a status line has come
  std::optional<std::uint64_t> length;  // the Content-Length given so far
  bool two_lengths = false;
  bool status_only = false;  // a final status outside 200..299, or headers only: no body
  bool too_large = false;
  std::size_t header_bytes = 0;  // header and trailer lines so far
  bool headers_too_large = false;
  bool chunked = false;
  bool address_refused = false;
  TlsEndPtr tls_end;  // of the connection that brought the answer
  std::optional<std::string> trust_failure;
  std::string body;
  const HttpRequest* request = nullptr;
  std::uint64_t received = 0;  // body bytes so far
  std::optional<std::string> sink_failure;
};

void note_trust_failure(CURL* easy, std::string text) {
  void* exchange = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_PRIVATE, &exchange) == CURLE_OK && exchange != nullptr)
    static_cast<Exchange*>(exchange)->trust_failure = std::move(text);
}

// The answer's body runs to the end of the connection: no length, not chunked, HTTP/1.
bool close_delimited(const Exchange& exchange) {
  curl_off_t announced = -1;
  long version = 0;
  if (curl_easy_getinfo(exchange.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) !=
          CURLE_OK ||
      curl_easy_getinfo(exchange.easy, CURLINFO_HTTP_VERSION, &version) != CURLE_OK) {
    return true;
  }
  const bool http1 = version == CURL_HTTP_VERSION_1_0 || version == CURL_HTTP_VERSION_1_1;
  return http1 && announced < 0 && !exchange.chunked && exchange.status != 204;
}

void note_connection(Exchange& exchange) {
  const curl_tlssessioninfo* session = nullptr;
  if (curl_easy_getinfo(exchange.easy, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK ||
      session == nullptr || session->backend != CURLSSLBACKEND_OPENSSL ||
      session->internals == nullptr) {
    return;
  }
  exchange.tls_end = tls_end_of(SSL_get_SSL_CTX(static_cast<SSL*>(session->internals)));
}

// Runs once the connection stands (new or reused), before the request goes out.
int check_connected_address(void* user, char* primary_ip, char* /*local_ip*/, int /*primary_port*/,
                            int /*local_port*/) {
  if (primary_ip != nullptr && !core::is_local_ip_text(primary_ip))
    return CURL_PREREQFUNC_OK;
  static_cast<Exchange*>(user)->address_refused = true;
  return CURL_PREREQFUNC_ABORT;
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    if (std::tolower(a) != std::tolower(b))
      return false;
  }
  return true;
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         starts_with_ci(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view trim_header_value(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Notes the lengths of one Content-Length line (a list of them is allowed when they agree); false
// when one differs from a length given before. What is not a decimal number is left to libcurl.
bool note_lengths(Exchange& exchange, std::string_view values) {
  while (!values.empty()) {
    const auto comma = values.find(',');
    const std::string_view value = trim_header_value(values.substr(0, comma));
    values = comma == std::string_view::npos ? std::string_view() : values.substr(comma + 1);
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc{} || end != value.data() + value.size())
      continue;
    if (exchange.length && *exchange.length != number)
      return false;
    exchange.length = number;
  }
  return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (length > kHeaderLimit - exchange.header_bytes) {
    exchange.headers_too_large = true;
    return 0;
  }
  exchange.header_bytes += length;
  if (line.starts_with("HTTP/")) {
    // A new header block: an interim 1xx answer may have come before.
    exchange.answer_begun = true;
    exchange.status = 0;
    exchange.date.reset();
    exchange.chunked = false;
    exchange.length.reset();
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      const std::string_view code = line.substr(space + 1, 3);
      unsigned value = 0;
      const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
      if (ec == std::errc{} && end == code.data() + code.size() && value <= 999) {
        exchange.status = static_cast<std::uint16_t>(value);
      }
    }
    return length;
  }
  if (starts_with_ci(line, "date:")) {
    exchange.date = std::string(trim_header_value(line.substr(5)));
    return length;
  }
  if (starts_with_ci(line, "content-length:") && !exchange.headers_done) {
    // libcurl believes the last one; an answer that gives two lengths cannot be framed at all.
    if (!note_lengths(exchange, line.substr(15))) {
      exchange.two_lengths = true;
      return 0;
    }
    return length;
  }
  if (starts_with_ci(line, "transfer-encoding:")) {
    exchange.chunked = ends_with_ci(trim_header_value(line.substr(18)), "chunked");
    return length;
  }
  if (trim_header_value(line).empty()) {
    if (exchange.status >= 100 && exchange.status < 200)
      return length;
    exchange.headers_done = true;
    note_connection(exchange);
    if (exchange.headers_only || exchange.status < 200 || exchange.status > 299) {
      exchange.status_only = true;
      return 0;
    }
    curl_off_t announced = -1;
    if (curl_easy_getinfo(exchange.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
            CURLE_OK &&
        announced >= 0 && static_cast<std::uint64_t>(announced) > exchange.limit) {
      exchange.too_large = true;
      return 0;
    }
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  if (length > exchange.limit - exchange.received) {
    exchange.too_large = true;
    return length == 0 ? 1 : 0;
  }
  exchange.received += length;
  if (const auto& sink = exchange.request->body_sink) {
    if (auto taken = sink(std::string_view(data, length)); !taken) {
      exchange.sink_failure = std::move(taken.error());
      return length == 0 ? 1 : 0;
    }
    return length;
  }
  exchange.body.append(data, length);
  return length;
}

bool is_tls_code(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return true;
    default:
      return false;
  }
}

}  // namespace

// libcurl's codes mapped one by one onto the short kinds and the checkup's kinds; the text is kept
// for people only.
HttpError http_error_from_code(int curl_code, const char* detail, AnswerStage stage) {
  const auto code = static_cast<CURLcode>(curl_code);
  const bool begun = stage == AnswerStage::Begun;
  HttpError error;
  error.causes.emplace_back(detail != nullptr && detail[0] != '\0' ? detail
                                                                   : curl_easy_strerror(code));
  switch (code) {
    case CURLE_OUT_OF_MEMORY:
      // After the request went out, this is how libcurl ends an answer header line beyond its
      // size limit (a true lack of memory is not told apart from it).
      if (stage != AnswerStage::Unsent)
        error = HttpError{HttpErrorKind::Body, {std::string(kHeaderTooLargeText)}};
      break;
    case CURLE_OPERATION_TIMEDOUT:
      error.kind = HttpErrorKind::Timeout;
      error.failure = HttpFailureKind::TimedOut;
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      error.kind = HttpErrorKind::Connect;
      error.failure = HttpFailureKind::Dns;
      break;
    case CURLE_COULDNT_CONNECT:
      error.kind = HttpErrorKind::Connect;
      error.failure = HttpFailureKind::Refused;
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      error.kind = HttpErrorKind::Redirect;
      break;
    case CURLE_RECV_ERROR:
      // libcurl keeps a trailer line whole until its end, in a buffer of a fixed size: a line
      // beyond it ends the answer under this text alone, with no code of its own.
      if (begun && error.causes.front() == kChunkedOutOfMemoryText) {
        error = HttpError{HttpErrorKind::Body, {std::string(kHeaderTooLargeText)}};
        break;
      }
      [[fallthrough]];
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      // The connection broke before any answer (reset, or closed); after the answer began, the
      // answer itself is what broke (cut short, a bad chunk, headers beyond the limit).
      error.kind = begun ? HttpErrorKind::Body : HttpErrorKind::Request;
      error.failure = begun ? HttpFailureKind::Failed : HttpFailureKind::Refused;
      break;
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP2:
    case CURLE_WRITE_ERROR:
      error.kind = begun ? HttpErrorKind::Body : HttpErrorKind::Request;
      break;
    default:
      if (is_tls_code(code)) {
        error.kind = HttpErrorKind::Connect;
        error.failure = HttpFailureKind::Tls;
      } else {
        error.kind = HttpErrorKind::Request;
      }
      break;
  }
  return error;
}

namespace {

HttpError error_from_curl(CURLcode code, const char* detail, AnswerStage stage) {
  return http_error_from_code(static_cast<int>(code), detail, stage);
}

AnswerStage stage_of(const Exchange& exchange) {
  if (exchange.answer_begun)
    return AnswerStage::Begun;
  long sent = 0;
  if (curl_easy_getinfo(exchange.easy, CURLINFO_REQUEST_SIZE, &sent) == CURLE_OK && sent > 0)
    return AnswerStage::Awaited;
  return AnswerStage::Unsent;
}

HttpFailed failed_with(HttpError error) {
  std::string text = http_error_text(error);
  return HttpFailed{std::move(text), std::move(error)};
}

bool key_is_sendable(std::string_view header_value) {
  for (const char c : header_value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != 0x09) || byte == 0x7F)
      return false;
  }
  return true;
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

// Appends the line; false when libcurl had no memory for it, which leaves the list as it was.
bool append_line(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown) {
    (void)list.release();
    list.reset(grown);
  }
  return grown != nullptr;
}

// The request's header lines: "bad key" for a key that a header cannot carry; no list when a line
// could not be appended.
std::expected<Slist, HttpFailed> request_headers(const HttpRequest& request) {
  Slist headers;
  bool headers_ok = append_line(headers, "Expect:");
  if (request.key) {
    const std::string value = "Bearer " + *request.key;
    if (!key_is_sendable(value))
      return std::unexpected(HttpFailed{"bad key", std::nullopt});
    headers_ok = headers_ok && append_line(headers, "Authorization: " + value);
  }
  if (request.accept) {
    headers_ok = headers_ok && append_line(headers, "Accept: " + *request.accept);
  }
  // Without a body, libcurl would announce a form for a POST; send no content type at all.
  headers_ok = headers_ok && append_line(headers, request.body ? "Content-Type: application/json"
                                                               : "Content-Type:");
  if (!headers_ok)
    headers.reset();
  return headers;
}

// What libcurl reads from the request's own memory while the transfer runs.
struct TransferInputs {
  Slist headers;
  Slist connect_to;
  std::array<char, CURL_ERROR_SIZE> detail{};
};

// The transfer's options: https only and no redirects, the client's deadlines, trust and shared
// connections, the exchange's callbacks, and the request's method, headers and body.
CURLcode set_options(HttpClient& client, const HttpRequest& request, Exchange& exchange,
                     TransferInputs& inputs) {
  CURL* easy = exchange.easy;
  const HttpClientOptions& options = client.options();
  CURLcode set = CURLE_OK;
  const auto opt = [&](CURLoption option, auto value) {
    if (set == CURLE_OK)
      set = curl_easy_setopt(easy, option, value);
  };
  opt(CURLOPT_ERRORBUFFER, inputs.detail.data());
  opt(CURLOPT_URL, request.url.c_str());
  opt(CURLOPT_PROTOCOLS_STR, "https");
  opt(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  opt(CURLOPT_FOLLOWLOCATION, 0L);
  opt(CURLOPT_USERAGENT, options.user_agent.c_str());
  opt(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  opt(CURLOPT_TIMEOUT_MS, static_cast<long>(options.request_timeout.count()));
  opt(CURLOPT_NOSIGNAL, 1L);
  if (options.stall_timeout) {
    opt(CURLOPT_LOW_SPEED_LIMIT,
        static_cast<long>(std::max<std::uint32_t>(options.stall_speed, 1)));
    opt(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout->count()));
  }
  opt(CURLOPT_SSL_VERIFYPEER, 1L);
  opt(CURLOPT_SSL_VERIFYHOST, 2L);
  // The client fills each connection's store from its TrustRoots: libcurl reads no file of its own
  // and keeps no store between connections.
  opt(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  opt(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  opt(CURLOPT_CA_CACHE_TIMEOUT, 0L);
  opt(CURLOPT_PRIVATE, static_cast<void*>(&exchange));
  opt(CURLOPT_SHARE, client.share());
  opt(CURLOPT_SSL_CTX_FUNCTION, &HttpClient::prepare_tls);
  opt(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&client));
  opt(CURLOPT_HEADERFUNCTION, &on_header);
  opt(CURLOPT_HEADERDATA, static_cast<void*>(&exchange));
  opt(CURLOPT_WRITEFUNCTION, &on_body);
  opt(CURLOPT_WRITEDATA, static_cast<void*>(&exchange));
  opt(CURLOPT_HTTPHEADER, inputs.headers.get());
  for (const auto& entry : options.connect_to)
    (void)append_line(inputs.connect_to, entry);
  if (inputs.connect_to)
    opt(CURLOPT_CONNECT_TO, inputs.connect_to.get());
  if (request.public_address_only) {
    opt(CURLOPT_PREREQFUNCTION, &check_connected_address);
    opt(CURLOPT_PREREQDATA, static_cast<void*>(&exchange));
  }
  if (request.post)
    opt(CURLOPT_POST, 1L);
  if (request.body || request.post) {
    const std::string_view body =
        request.body ? std::string_view(*request.body) : std::string_view("");
    opt(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    opt(CURLOPT_POSTFIELDS, body.data());
    if (!request.post)
      opt(CURLOPT_CUSTOMREQUEST, "GET");
  }
  return set;
}

// How the transfer's loop ended.
struct TransferEnd {
  std::optional<CURLcode> result;  // libcurl's, when the transfer finished
  bool cancelled = false;
  bool too_slow = false;            // past the deadline its size allows
  std::optional<CURLMcode> broken;  // the multi handle failed
};

// Drives the transfer until it finishes, is cancelled or runs past its sized deadline.
TransferEnd perform(CURLM* multi, const Exchange& exchange, const HttpClientOptions& options,
                    std::stop_token stop) {
  TransferEnd end;
  const auto began = std::chrono::steady_clock::now();
  // Wakes the poll below at once; destroyed (and so finished) before the transfer can serve
  // another request.
  const std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
  while (!end.result) {
    if (stop.stop_requested()) {
      end.cancelled = true;
      break;
    }
    if (options.sized_deadline) {
      const std::uint64_t size =
          exchange.headers_done && exchange.length ? *exchange.length : exchange.limit;
      if (std::chrono::steady_clock::now() - began >= *sized_deadline_of(options, size)) {
        end.too_slow = true;
        break;
      }
    }
    int running = 0;
    const CURLMcode performed = curl_multi_perform(multi, &running);
    if (performed != CURLM_OK) {
      end.broken = performed;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == exchange.easy)
        end.result = message->data.result;
    }
    if (end.result)
      break;
    curl_multi_poll(multi, nullptr, 0, kPollSliceMs, nullptr);
  }
  return end;
}

// The request's outcome from how its transfer ended and what its exchange saw.
HttpOutcome outcome_of(const TransferEnd& end, Exchange& exchange, const char* detail) {
  if (end.cancelled)
    return HttpCancelled{};
  if (end.too_slow) {
    return failed_with(HttpError{
        HttpErrorKind::Timeout, {std::string(kTooSlowForItsSizeText)}, HttpFailureKind::TimedOut});
  }
  if (exchange.address_refused) {
    return failed_with(HttpError{
        HttpErrorKind::Connect, {std::string(kAddressRefusedText)}, HttpFailureKind::Failed});
  }
  if (exchange.two_lengths)
    return failed_with(HttpError{HttpErrorKind::Body, {std::string(kTwoLengthsText)}});
  if (exchange.headers_too_large)
    return failed_with(HttpError{HttpErrorKind::Body, {std::string(kHeaderTooLargeText)}});
  if (exchange.status_only)
    return HttpAnswer{exchange.status, {}, std::move(exchange.date)};
  if (exchange.too_large)
    return HttpFailed{fmt::format("larger than {} bytes", exchange.limit), std::nullopt};
  if (exchange.sink_failure)
    return HttpFailed{std::move(*exchange.sink_failure), std::nullopt};
  if (*end.result != CURLE_OK) {
    const char* why = exchange.trust_failure ? exchange.trust_failure->c_str() : detail;
    return failed_with(error_from_curl(*end.result, why, stage_of(exchange)));
  }
  if (close_delimited(exchange) && !(exchange.tls_end && exchange.tls_end->close_notify)) {
    // The connection may have been cut anywhere in the body: a cover cut short must not be
    // stored as if it were whole.
    return failed_with(
        HttpError{HttpErrorKind::Body, {"connection closed without TLS close_notify"}});
  }
  return HttpAnswer{exchange.status, std::move(exchange.body), std::move(exchange.date)};
}

}  // namespace

std::optional<std::chrono::milliseconds> sized_deadline_of(const HttpClientOptions& options,
                                                           std::uint64_t size) {
  if (!options.sized_deadline)
    return std::nullopt;
  const std::chrono::milliseconds cap = options.request_timeout;
  const auto base = std::chrono::duration_cast<std::chrono::milliseconds>(*options.sized_deadline);
  if (base >= cap)
    return cap;
  const std::uint64_t speed = std::max<std::uint32_t>(options.stall_speed, 1);
  const std::uint64_t pace_seconds = size / speed + (size % speed != 0 ? 1 : 0);
  // Compared in whole seconds first, so that no size can overflow the sum.
  if (pace_seconds > static_cast<std::uint64_t>((cap - base).count()) / 1000)
    return cap;
  return std::min(cap, base + std::chrono::seconds(static_cast<std::int64_t>(pace_seconds)));
}

HttpOutcome http_request(HttpClient& client, const HttpRequest& request, std::stop_token stop) {
  if (stop.stop_requested())
    return HttpCancelled{};

  std::expected<Slist, HttpFailed> headers = request_headers(request);
  if (!headers)
    return std::move(headers.error());
  std::unique_ptr<Transfer> transfer = client.take_transfer();
  if (!transfer || !*headers) {
    return failed_with(
        HttpError{HttpErrorKind::Request, {"out of memory"}, HttpFailureKind::Failed});
  }
  CURL* easy = transfer->easy;
  curl_easy_reset(easy);

  Exchange exchange;
  exchange.easy = easy;
  exchange.limit = request.limit;
  exchange.headers_only = request.headers_only;
  exchange.request = &request;
  TransferInputs inputs;
  inputs.headers = std::move(*headers);
  if (const CURLcode set = set_options(client, request, exchange, inputs); set != CURLE_OK) {
    client.give_back(std::move(transfer));
    return failed_with(error_from_curl(set, nullptr, AnswerStage::Unsent));
  }

  CURLM* multi = transfer->multi;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    return failed_with(
        HttpError{HttpErrorKind::Request, {"cannot start the request"}, HttpFailureKind::Failed});
  }
  const TransferEnd end = perform(multi, exchange, client.options(), std::move(stop));
  curl_multi_remove_handle(multi, easy);
  if (end.broken) {
    return failed_with(HttpError{
        HttpErrorKind::Request, {curl_multi_strerror(*end.broken)}, HttpFailureKind::Failed});
  }
  client.give_back(std::move(transfer));
  return outcome_of(end, exchange, inputs.detail.data());
}

}  // namespace kovra::platform
