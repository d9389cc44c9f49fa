#pragma once

// The community site as a peer with its own rules, on an HttpsFake under a path prefix:
//   - "auth/launcher/token" exchanges a one-time code for a key, and only with the verifier whose
//     SHA-256 (base64url) is the challenge the code was issued for;
//   - "auth/me", "api/game", "api/staff" answer only a live key sent as "Bearer <key>" (else 401);
//   - "auth/launcher/logout" ends a live key (204) and remembers it (401 for a key it does not
//     know).
// A test can script any path (a fixed reply such as 401 or 500 in place of the rules), delay the
// rules' answers, or hold a path's requests until it lets them go.
//
//   SiteFake site(fixture.data_host());            // the site at "/site/"
//   site.set_me(R"({"format":1,"signedIn":true,"steamId":"76561197960287930"})");
//   const auto code = site.issue_code(challenge_from_the_start_address);

#include "tests/support/https_fake.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test {

class SiteFake {
 public:
  static constexpr std::string_view kTokenPath = "auth/launcher/token";
  static constexpr std::string_view kMePath = "auth/me";
  static constexpr std::string_view kGamePath = "api/game";
  static constexpr std::string_view kStaffPath = "api/staff";
  static constexpr std::string_view kLogoutPath = "auth/launcher/logout";

  // Installs the site's handlers on `host` below `prefix`, which begins and ends with "/".
  explicit SiteFake(HttpsFake& host, std::string prefix = "/site/");
  SiteFake(const SiteFake&) = delete;
  SiteFake& operator=(const SiteFake&) = delete;
  // Lets every held request go, so the host can stop.
  ~SiteFake();

  // The base address the launcher is configured with ("https://127.0.0.1:<port>/site/").
  [[nodiscard]] std::string base_url() const;
  // The server-side path of one of the paths above ("/site/auth/me").
  [[nodiscard]] std::string path(std::string_view relative) const;

  // A new one-time code, bound to the challenge the launcher sent in the start address.
  [[nodiscard]] std::string issue_code(std::string_view challenge);
  // The key the next successful exchange hands out (by default a fresh valid key each time); the
  // text is not checked, so a test can hand out a key the launcher must refuse.
  void set_next_key(std::string key);
  // Makes a key live without an exchange (a key stored before the start), or ends it.
  void accept_key(std::string key);
  void revoke_key(std::string_view key);
  [[nodiscard]] bool key_live(std::string_view key) const;
  // The keys handed out by exchanges and the keys ended by logouts, in order.
  [[nodiscard]] std::vector<std::string> issued_keys() const;
  [[nodiscard]] std::vector<std::string> logged_out_keys() const;
  // Exchanges refused (unknown or used code, wrong verifier, bad body).
  [[nodiscard]] std::size_t refused_exchanges() const;

  // The 200 bodies of the keyed reads.
  void set_me(std::string body);
  void set_game(std::string body);
  void set_staff(std::string body);

  // A fixed reply for a path in place of its rules (401, 500, a bad body …), until cleared.
  void script(std::string_view relative, FakeReply reply);
  void clear_script(std::string_view relative);
  // The rules' answers on a path come after this delay.
  void set_delay(std::string_view relative, std::chrono::milliseconds delay);
  // Requests to the path wait, once they arrived, until release().
  void hold(std::string_view relative);
  void release(std::string_view relative);
  // Waits until n requests to the path have arrived (held ones included); false at the time-out.
  [[nodiscard]] bool wait_for(std::string_view relative, std::size_t n,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  [[nodiscard]] std::size_t count(std::string_view relative) const;

  struct Shared;

 private:
  HttpsFake& host_;
  std::string prefix_;
  std::shared_ptr<Shared> shared_;
};

// base64url without padding of the SHA-256 of `verifier`, computed here with OpenSSL alone.
[[nodiscard]] std::string s256_challenge(std::string_view verifier);

}  // namespace kovra::test
