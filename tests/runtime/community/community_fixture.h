#pragma once

// A coordinator with a community site on the local HTTPS fake, and a way to run one community task
// to its end: the task's HTTP answers arrive from the request's own thread, its file jobs wait on
// the manual pool.

#include "core/records/settings.h"
#include "runtime/coordinator/state/community_state.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/listed_server.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra::test {

inline constexpr std::string_view kSiteKey = "k3y-0123456789abcdefghijklmnopqrstuv";
inline constexpr std::string_view kOtherSiteKey = "other-0123456789abcdefghijklmnopqrst";

class CommunityFixture : public CoordinatorFixture {
 public:
  // The site at "/site/" of the local host; a stored key when given.
  void create_with_site(std::optional<std::string_view> key = kSiteKey) {
    use_site(data_host().url("/site/"));
    if (key) {
      write("signin.key", *key);
    }
    create();
  }

  // Starts a task without a value; its Finished holds true once it ended.
  std::shared_ptr<Finished<bool>> start_void(asio::awaitable<void> task) {
    return rt.start(ended(std::move(task)));
  }

  template <class T>
  void finish(const std::shared_ptr<Finished<T>>& task) {
    for (int round = 0; round < 2000 && !task->done(); ++round) {
      rt.drain();
      if (rt.pool.run_all() > 0 || task->done()) {
        continue;
      }
      rt.io.restart();
      rt.io.run_one_for(std::chrono::milliseconds(20));
    }
  }

  // Runs spawned tasks and their requests until nothing is left to do.
  void settle(std::size_t expected_requests) {
    for (int round = 0; round < 2000; ++round) {
      rt.drain();
      if (rt.pool.run_all() > 0) {
        continue;
      }
      if (data_host().requests().size() >= expected_requests && rt.drain() == 0 &&
          rt.pool.run_all() == 0) {
        rt.io.restart();
        if (rt.io.run_one_for(std::chrono::milliseconds(50)) == 0) {
          return;
        }
        continue;
      }
      rt.io.restart();
      rt.io.run_one_for(std::chrono::milliseconds(20));
    }
  }

  std::size_t requests_to(std::string_view path) {
    std::size_t n = 0;
    for (const auto& r : data_host().requests()) {
      n += r.path == path ? 1u : 0u;
    }
    return n;
  }

  std::uint64_t generation() {
    return state([](const runtime::CoordinatorState& s) {
      return community_area(s).sign_in_key.sign_in_counter;
    });
  }
  static asio::awaitable<bool> ended(asio::awaitable<void> task) {
    co_await std::move(task);
    co_return true;
  }

  // Lists these servers and shows `selected`.
  void list_servers(std::vector<core::Server> servers, std::optional<std::string> selected) {
    state([&](runtime::CoordinatorState& s) {
      server_list_area(s).servers = std::move(servers);
      settings_area(s).server_id = std::move(selected);
    });
  }

  // Lines logged from here on are the test's own (creation logs its own).
  void mark_log() { log_mark_ = log_lines().size(); }
  std::vector<std::string> lines_since_mark() {
    auto all = log_lines();
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(log_mark_));
    return all;
  }

  bool signed_in() {
    return state([](const runtime::CoordinatorState& s) {
      return community_area(s).sign_in_key.key.has_value();
    });
  }

 private:
  std::size_t log_mark_ = 0;
};

}  // namespace kovra::test
