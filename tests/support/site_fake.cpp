#include "tests/support/site_fake.h"

#include "core/json/json.h"

#include <openssl/sha.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace kovra::test {

struct SiteFake::Shared {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, std::string, std::less<>> codes;  // code -> challenge, until used
  std::set<std::string, std::less<>> live_keys;
  std::vector<std::string> issued;
  std::vector<std::string> logged_out;
  std::optional<std::string> next_key;
  std::size_t refused = 0;
  std::size_t serial = 0;
  std::map<std::string, std::string, std::less<>> bodies;  // keyed reads
  std::map<std::string, FakeReply, std::less<>> scripts;
  std::map<std::string, std::chrono::milliseconds, std::less<>> delays;
  std::set<std::string, std::less<>> held;
  std::map<std::string, std::size_t, std::less<>> arrived;
  bool closing = false;

  // Counts the arrival, then waits while the path is held.
  void arrive(const std::string& relative) {
    std::unique_lock lock(mutex);
    ++arrived[relative];
    changed.notify_all();
    changed.wait(lock, [&] { return closing || !held.contains(relative); });
  }

  std::optional<FakeReply> scripted(const std::string& relative) const {
    const std::lock_guard lock(mutex);
    const auto found = scripts.find(relative);
    if (found == scripts.end()) {
      return std::nullopt;
    }
    return found->second;
  }

  FakeReply delayed(const std::string& relative, FakeReply reply) const {
    const std::lock_guard lock(mutex);
    if (const auto found = delays.find(relative); found != delays.end()) {
      reply.delay = found->second;
    }
    return reply;
  }

  std::optional<std::string> bearer_key(const RecordedRequest& request) const {
    const auto value = request.header("authorization");
    constexpr std::string_view kBearer = "Bearer ";
    if (!value || !value->starts_with(kBearer)) {
      return std::nullopt;
    }
    return value->substr(kBearer.size());
  }

  FakeReply exchange(const RecordedRequest& request) {
    const auto refuse = [this] {
      ++refused;
      return FakeReply{}.with_status(400).with_body(R"({"error":"invalid_grant"})");
    };
    if (request.method != "POST") {
      return FakeReply{}.with_status(405);
    }
    const auto body = core::json::parse(request.body);
    const core::json::Value* code = body ? body->find("code") : nullptr;
    const core::json::Value* verifier = body ? body->find("code_verifier") : nullptr;
    const auto* code_text = code ? code->get_if<std::string>() : nullptr;
    const auto* verifier_text = verifier ? verifier->get_if<std::string>() : nullptr;
    const std::lock_guard lock(mutex);
    if (code_text == nullptr || verifier_text == nullptr) {
      return refuse();
    }
    const auto found = codes.find(*code_text);
    if (found == codes.end()) {
      return refuse();
    }
    const bool matches = found->second == s256_challenge(*verifier_text);
    codes.erase(found);  // a code is good for one try, right or wrong
    if (!matches) {
      return refuse();
    }
    std::string key;
    if (next_key) {
      key = std::move(*next_key);
      next_key.reset();
    } else {
      key = "site-key-" + std::to_string(++serial) + "-";
      key.resize(48, 'x');
    }
    live_keys.insert(key);
    issued.push_back(key);
    return FakeReply{}.with_body(R"({"format":1,"key":")" + key + R"("})");
  }

  FakeReply keyed_read(const RecordedRequest& request, const std::string& relative) {
    const auto key = bearer_key(request);
    const std::lock_guard lock(mutex);
    if (request.method != "GET") {
      return FakeReply{}.with_status(405);
    }
    if (!key || !live_keys.contains(*key)) {
      return FakeReply{}.with_status(401);
    }
    const auto body = bodies.find(relative);
    return body == bodies.end() ? FakeReply{}.with_status(404)
                                : FakeReply{}.with_body(body->second);
  }

  FakeReply logout(const RecordedRequest& request) {
    const auto key = bearer_key(request);
    const std::lock_guard lock(mutex);
    if (request.method != "POST") {
      return FakeReply{}.with_status(405);
    }
    if (!key || !live_keys.contains(*key)) {
      return FakeReply{}.with_status(401);
    }
    live_keys.erase(*key);
    logged_out.push_back(*key);
    return FakeReply{}.with_status(204);
  }
};

std::string s256_challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const unsigned char byte : digest) {
    bits = (bits << 8) | byte;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out.push_back(kAlphabet[(bits >> count) & 0x3F]);
    }
  }
  if (count > 0) {
    out.push_back(kAlphabet[(bits << (6 - count)) & 0x3F]);
  }
  return out;
}

SiteFake::SiteFake(HttpsFake& host, std::string prefix)
    : host_(host), prefix_(std::move(prefix)), shared_(std::make_shared<Shared>()) {
  for (const std::string_view relative :
       {kTokenPath, kMePath, kGamePath, kStaffPath, kLogoutPath}) {
    const std::string name(relative);
    host_.set_handler(path(relative), [shared = shared_, name](const RecordedRequest& request) {
      shared->arrive(name);
      if (auto fixed = shared->scripted(name)) {
        return *fixed;
      }
      FakeReply reply;
      if (name == kTokenPath) {
        reply = shared->exchange(request);
      } else if (name == kLogoutPath) {
        reply = shared->logout(request);
      } else {
        reply = shared->keyed_read(request, name);
      }
      return shared->delayed(name, std::move(reply));
    });
  }
}

SiteFake::~SiteFake() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
  }
  shared_->changed.notify_all();
}

std::string SiteFake::base_url() const {
  return host_.url(prefix_);
}

std::string SiteFake::path(std::string_view relative) const {
  return prefix_ + std::string(relative);
}

std::string SiteFake::issue_code(std::string_view challenge) {
  const std::lock_guard lock(shared_->mutex);
  std::string code = "code-" + std::to_string(++shared_->serial) + "-abcdefghijklmnop";
  shared_->codes.emplace(code, std::string(challenge));
  return code;
}

void SiteFake::set_next_key(std::string key) {
  const std::lock_guard lock(shared_->mutex);
  shared_->next_key = std::move(key);
}

void SiteFake::accept_key(std::string key) {
  const std::lock_guard lock(shared_->mutex);
  shared_->live_keys.insert(std::move(key));
}

void SiteFake::revoke_key(std::string_view key) {
  const std::lock_guard lock(shared_->mutex);
  if (const auto found = shared_->live_keys.find(key); found != shared_->live_keys.end()) {
    shared_->live_keys.erase(found);
  }
}

bool SiteFake::key_live(std::string_view key) const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->live_keys.contains(key);
}

std::vector<std::string> SiteFake::issued_keys() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->issued;
}

std::vector<std::string> SiteFake::logged_out_keys() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->logged_out;
}

std::size_t SiteFake::refused_exchanges() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->refused;
}

void SiteFake::set_me(std::string body) {
  const std::lock_guard lock(shared_->mutex);
  shared_->bodies[std::string(kMePath)] = std::move(body);
}

void SiteFake::set_game(std::string body) {
  const std::lock_guard lock(shared_->mutex);
  shared_->bodies[std::string(kGamePath)] = std::move(body);
}

void SiteFake::set_staff(std::string body) {
  const std::lock_guard lock(shared_->mutex);
  shared_->bodies[std::string(kStaffPath)] = std::move(body);
}

void SiteFake::script(std::string_view relative, FakeReply reply) {
  const std::lock_guard lock(shared_->mutex);
  shared_->scripts[std::string(relative)] = std::move(reply);
}

void SiteFake::clear_script(std::string_view relative) {
  const std::lock_guard lock(shared_->mutex);
  if (const auto found = shared_->scripts.find(relative); found != shared_->scripts.end()) {
    shared_->scripts.erase(found);
  }
}

void SiteFake::set_delay(std::string_view relative, std::chrono::milliseconds delay) {
  const std::lock_guard lock(shared_->mutex);
  shared_->delays[std::string(relative)] = delay;
}

void SiteFake::hold(std::string_view relative) {
  const std::lock_guard lock(shared_->mutex);
  shared_->held.insert(std::string(relative));
}

void SiteFake::release(std::string_view relative) {
  {
    const std::lock_guard lock(shared_->mutex);
    if (const auto found = shared_->held.find(relative); found != shared_->held.end()) {
      shared_->held.erase(found);
    }
  }
  shared_->changed.notify_all();
}

bool SiteFake::wait_for(std::string_view relative, std::size_t n,
                        std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, timeout, [&] {
    const auto found = shared_->arrived.find(relative);
    return found != shared_->arrived.end() && found->second >= n;
  });
}

std::size_t SiteFake::count(std::string_view relative) const {
  const std::lock_guard lock(shared_->mutex);
  const auto found = shared_->arrived.find(relative);
  return found == shared_->arrived.end() ? 0 : found->second;
}

}  // namespace kovra::test
