#pragma once

// The community site and the player's browser, for scenarios that sign in end to end.
//
// SitePeer is the site on a host of its own (a local HTTPS server): the keyed rules of SiteFake
// (token exchange with the proof key, "auth/me", "api/game", "api/staff", logout) and the start
// page "auth/launcher/start", which checks the launcher's address the way the site does and sends
// the browser back to the launcher's callback with a one-time code bound to the challenge (or
// with the player's refusal).
//
// BrowserStandIn is the system's browser: the launcher opens an address the way it does on this
// system (the desktop's opener, which hands it to the program named by $BROWSER when no desktop
// runs), a small script hands it on to the stand-in, and the stand-in follows an https address on
// this machine to the site, takes the site's redirect to the launcher's callback server and reads
// the page the launcher shows there.
//
//   SitePeer site(ca);
//   BrowserStandIn browser(ca, folder);  // before the launcher starts
//   config.site_url = site.base_url();
//   ... sign_in ...
//   const auto visit = browser.wait_for_visit(1);

#include "tests/support/https_fake.h"
#include "tests/support/site_fake.h"
#include "tests/support/test_certs.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kovra::test {

// What the player does on the site's sign-in page.
enum class SiteConsent : std::uint8_t {
  Approve,    // back with a code
  Deny,       // back with "error=access_denied"
  SiteError,  // back with "error=server_error"
};

// One visit of the start page, as the site saw it.
struct StartVisit {
  std::string target{};  // path and query
  int status = 0;        // 302 when the browser was sent back, else the refusal
};

class SitePeer {
 public:
  static constexpr std::string_view kStartPath = "auth/launcher/start";
  static constexpr std::uint64_t kSteamId = 76561197960287930ULL;
  static constexpr std::string_view kPlayerName = "Rook";

  // The site on its own host, named `host_name` (on port 443, as the launcher opens only such
  // addresses in the browser) and served on loopback; "auth/me" confirms kSteamId under
  // kPlayerName, "api/game" and "api/staff" answer empty lists until set.
  explicit SitePeer(const TestCa& ca, std::string host_name = "site.kovra.test");
  SitePeer(const SitePeer&) = delete;
  SitePeer& operator=(const SitePeer&) = delete;
  ~SitePeer();

  // "https://<host name>/site/"
  [[nodiscard]] std::string base_url() const;
  [[nodiscard]] const std::string& host_name() const { return host_name_; }
  // Where the name leads, for the launcher's client ("<host name>:443:127.0.0.1:<port>").
  [[nodiscard]] std::string connect_to() const;
  [[nodiscard]] HttpsFake& host() { return host_; }
  // The keyed rules, for keys, scripts, holds and counts.
  [[nodiscard]] SiteFake& rules() { return site_; }

  void set_consent(SiteConsent consent);
  // "api/game": `seconds` played on `server_id`, last seen at the RFC 3339 time.
  void set_played(std::string_view server_id, std::uint64_t seconds, std::string_view last_seen);
  // "api/staff": the categories and actions on `server_id`.
  void set_staff(std::string_view server_id, const std::vector<std::string>& categories,
                 const std::vector<std::string>& actions, bool superadmin = false);

  [[nodiscard]] std::vector<StartVisit> start_visits() const;

 private:
  struct Pages;

  std::string host_name_;
  TestCert cert_;
  HttpsFake host_;
  SiteFake site_;
  std::shared_ptr<Pages> pages_;
};

// What one opening of an address came to.
struct BrowserVisit {
  std::string address{};                  // as the launcher opened it
  bool followed = false;                  // an https address on this machine
  int site_status = 0;                    // the start page's answer (0: not reached)
  std::optional<std::string> callback{};  // where the site sent the browser
  int callback_status = 0;                // the launcher's callback server (0: not reached)
  std::string page{};                     // what it showed
  std::string error{};                    // why the visit stopped early
};

class BrowserStandIn {
 public:
  // Trusts the certificates of `ca`, as the launcher's own client does, and becomes this process's
  // browser: the hand-off script and its pipe go into `folder`, and the environment that programs
  // started from here inherit names the script as the browser and no desktop.
  BrowserStandIn(const TestCa& ca, const std::filesystem::path& folder);
  BrowserStandIn(const BrowserStandIn&) = delete;
  BrowserStandIn& operator=(const BrowserStandIn&) = delete;
  // Stops taking addresses and waits for the visits under way.
  ~BrowserStandIn();

  // Sends the browser for `host_name` to the local port, as a name resolved to this machine.
  void route(std::string host_name, std::uint16_t port);

  // While off, openings are only recorded (the player has not looked at the browser yet); the
  // test follows them later with follow().
  void set_following(bool on);

  // The system's handler: records the address and, while following, visits it on a thread of its
  // own, so the opening returns at once as a real browser start does.
  void open(std::string address);
  // Visits an address now, on the calling thread.
  BrowserVisit follow(const std::string& address);

  [[nodiscard]] std::vector<std::string> opened() const;
  // Waits until `n` visits have ended; the n-th, or none at the time-out.
  [[nodiscard]] std::optional<BrowserVisit> wait_for_visit(
      std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

 private:
  BrowserVisit visit(const std::string& address) const;
  void take_addresses();

  std::string ca_pem_;
  std::filesystem::path pipe_;
  std::thread reader_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool following_ = true;
  std::map<std::string, std::uint16_t, std::less<>> routes_;
  std::vector<std::string> opened_;
  std::vector<BrowserVisit> visits_;
  std::vector<std::thread> threads_;
};

}  // namespace kovra::test
