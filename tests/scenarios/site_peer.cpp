#include "tests/scenarios/site_peer.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <charconv>
#include <map>
#include <utility>

namespace kovra::test {

namespace {

struct Address {
  std::string scheme;
  std::string host;
  int port = 0;
  std::string target;  // path and query
};

// "scheme://host:port/target"; none for anything else.
std::optional<Address> split_address(std::string_view text) {
  Address out;
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) {
    return std::nullopt;
  }
  out.scheme = std::string(text.substr(0, scheme_end));
  text.remove_prefix(scheme_end + 3);
  const auto slash = text.find('/');
  const std::string_view authority = text.substr(0, slash);
  out.target = slash == std::string_view::npos ? "/" : std::string(text.substr(slash));
  const auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) {
    out.host = std::string(authority);
    out.port = out.scheme == "https" ? 443 : 80;
    return out;
  }
  out.host = std::string(authority.substr(0, colon));
  const auto digits = authority.substr(colon + 1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out.port);
  if (error != std::errc() || end != digits.data() + digits.size() || out.port <= 0 ||
      out.port > 65535) {
    return std::nullopt;
  }
  return out;
}

// The query's pieces by name; a name given twice keeps none of its values.
std::map<std::string, std::optional<std::string>, std::less<>> query_pieces(
    std::string_view target) {
  std::map<std::string, std::optional<std::string>, std::less<>> pieces;
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) {
    return pieces;
  }
  std::string_view query = target.substr(mark + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    const auto equals = piece.find('=');
    const std::string name(piece.substr(0, equals));
    std::optional<std::string> value;
    if (equals != std::string_view::npos) {
      value = std::string(piece.substr(equals + 1));
    }
    const auto [at, fresh] = pieces.emplace(name, value);
    if (!fresh) {
      at->second.reset();
    }
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
  }
  return pieces;
}

bool is_base64url(std::string_view text) {
  for (const char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) {
      return false;
    }
  }
  return !text.empty();
}

std::string json_text_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    out += (i == 0 ? "\"" : ",\"") + texts[i] + "\"";
  }
  return out + "]";
}

}  // namespace

struct SitePeer::Pages {
  mutable std::mutex mutex;
  SiteConsent consent = SiteConsent::Approve;
  std::vector<StartVisit> visits;
  bool closing = false;  // the rules are going: no code is issued any more

  // The site's page behind the start address: it checks what the launcher put in the address,
  // lets the player decide, and sends the browser to the launcher's callback.
  FakeReply start(SiteFake& site, const RecordedRequest& request) {
    auto pieces = query_pieces(request.target);
    const auto piece = [&](std::string_view name) -> std::string {
      const auto found = pieces.find(name);
      return found == pieces.end() || !found->second ? std::string() : *found->second;
    };
    const std::string port_text = piece("port");
    const std::string state = piece("state");
    const std::string challenge = piece("code_challenge");
    int port = 0;
    const auto [end, error] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    const bool well_formed = request.method == "GET" && error == std::errc() &&
                             end == port_text.data() + port_text.size() && port >= 1024 &&
                             port <= 65535 && is_base64url(state) && challenge.size() == 43 &&
                             is_base64url(challenge) && piece("code_challenge_method") == "S256" &&
                             pieces.size() == 4;
    const std::lock_guard lock(mutex);
    if (closing) {
      return FakeReply{}.with_status(503);
    }
    if (!well_formed) {
      visits.push_back({request.target, 400});
      return FakeReply{}.with_status(400);
    }
    std::string back = "http://127.0.0.1:" + std::to_string(port) + "/callback?";
    switch (consent) {
      case SiteConsent::Approve:
        back += "code=" + site.issue_code(challenge);
        break;
      case SiteConsent::Deny:
        back += "error=access_denied";
        break;
      case SiteConsent::SiteError:
        back += "error=server_error";
        break;
    }
    back += "&state=" + state;
    visits.push_back({request.target, 302});
    return FakeReply{}.with_status(302).with_location(std::move(back));
  }
};

SitePeer::SitePeer(const TestCa& ca, std::string host_name)
    : host_name_(std::move(host_name)),
      cert_(ca.issue_server_cert("DNS:" + host_name_ + ",IP:127.0.0.1")),
      host_(cert_),
      site_(host_),
      pages_(std::make_shared<Pages>()) {
  site_.set_me(R"({"format":1,"signedIn":true,"steamId":")" + std::to_string(kSteamId) +
               R"(","name":")" + std::string(kPlayerName) + R"("})");
  site_.set_game(R"({"format":1,"game":{"servers":[]}})");
  site_.set_staff(R"({"format":1,"staff":false,"superadmin":false,"servers":[]})");
  host_.set_handler(site_.path(kStartPath),
                    [pages = pages_, site = &site_](const RecordedRequest& request) {
                      return pages->start(*site, request);
                    });
}

SitePeer::~SitePeer() {
  const std::lock_guard lock(pages_->mutex);
  pages_->closing = true;
}

std::string SitePeer::base_url() const {
  return "https://" + host_name_ + site_.path("");
}

std::string SitePeer::connect_to() const {
  return host_name_ + ":443:127.0.0.1:" + std::to_string(host_.port());
}

void SitePeer::set_consent(SiteConsent consent) {
  const std::lock_guard lock(pages_->mutex);
  pages_->consent = consent;
}

void SitePeer::set_played(std::string_view server_id, std::uint64_t seconds,
                          std::string_view last_seen) {
  site_.set_game(R"({"format":1,"game":{"servers":[{"server":")" + std::string(server_id) +
                 R"(","playedSeconds":)" + std::to_string(seconds) + R"(,"lastSeen":")" +
                 std::string(last_seen) + R"("}]}})");
}

void SitePeer::set_staff(std::string_view server_id, const std::vector<std::string>& categories,
                         const std::vector<std::string>& actions, bool superadmin) {
  site_.set_staff(R"({"format":1,"staff":true,"superadmin":)" +
                  std::string(superadmin ? "true" : "false") + R"(,"servers":[{"id":")" +
                  std::string(server_id) + R"(","categories":)" + json_text_list(categories) +
                  R"(,"actions":)" + json_text_list(actions) + "}]}");
}

std::vector<StartVisit> SitePeer::start_visits() const {
  const std::lock_guard lock(pages_->mutex);
  return pages_->visits;
}

void BrowserStandIn::route(std::string host_name, std::uint16_t port) {
  const std::lock_guard lock(mutex_);
  routes_.insert_or_assign(std::move(host_name), port);
}

void BrowserStandIn::set_following(bool on) {
  const std::lock_guard lock(mutex_);
  following_ = on;
}

void BrowserStandIn::open(std::string address) {
  const std::lock_guard lock(mutex_);
  opened_.push_back(address);
  if (!following_) {
    return;
  }
  threads_.emplace_back([this, address = std::move(address)] { (void)follow(address); });
}

BrowserVisit BrowserStandIn::follow(const std::string& address) {
  BrowserVisit done = visit(address);
  {
    const std::lock_guard lock(mutex_);
    visits_.push_back(done);
  }
  changed_.notify_all();
  return done;
}

std::vector<std::string> BrowserStandIn::opened() const {
  const std::lock_guard lock(mutex_);
  return opened_;
}

std::optional<BrowserVisit> BrowserStandIn::wait_for_visit(
    std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  if (n == 0 || !changed_.wait_for(lock, timeout, [&] { return visits_.size() >= n; })) {
    return std::nullopt;
  }
  return visits_[n - 1];
}

BrowserVisit BrowserStandIn::visit(const std::string& address) const {
  BrowserVisit out{.address = address};
  auto site = split_address(address);
  if (site && site->host != "127.0.0.1") {
    const std::lock_guard lock(mutex_);
    const auto routed = routes_.find(site->host);
    if (routed == routes_.end()) {
      site.reset();
    } else {
      site->port = routed->second;
    }
  }
  // Only this machine is ever visited: the scenarios' peers all listen on loopback.
  if (!site || site->scheme != "https") {
    out.error = "not an https address on this machine";
    return out;
  }
  out.followed = true;

  httplib::SSLClient client("127.0.0.1", site->port);
  X509_STORE* store = X509_STORE_new();
  BIO* bio = BIO_new_mem_buf(ca_pem_.data(), static_cast<int>(ca_pem_.size()));
  X509* ca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  X509_STORE_add_cert(store, ca);
  X509_free(ca);
  client.set_ca_cert_store(store);  // the client owns it now
  client.enable_server_certificate_verification(true);
  client.set_follow_location(false);
  const httplib::Headers named{{"Host", site->host}};
  const auto answer = client.Get(site->target.c_str(), named);
  if (!answer) {
    out.error = "the site was not reached: " + httplib::to_string(answer.error());
    return out;
  }
  out.site_status = answer->status;
  if (answer->status != 302 || !answer->has_header("Location")) {
    out.error = "the site sent the browser nowhere";
    return out;
  }
  out.callback = answer->get_header_value("Location");

  const auto back = split_address(*out.callback);
  if (!back || back->scheme != "http" || back->host != "127.0.0.1") {
    out.error = "the site sent the browser off this machine";
    return out;
  }
  httplib::Client launcher(back->host, back->port);
  // The launcher answers once the code is exchanged and the key kept.
  launcher.set_read_timeout(std::chrono::seconds(60));
  const auto page = launcher.Get(back->target);
  if (!page) {
    out.error = "the launcher's page was not reached: " + httplib::to_string(page.error());
    return out;
  }
  out.callback_status = page->status;
  out.page = page->body;
  return out;
}

}  // namespace kovra::test
