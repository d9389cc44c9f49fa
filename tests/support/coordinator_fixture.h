#pragma once

// A coordinator on a manual runtime, for tests that read "given these files and these platform
// answers, after these steps, the snapshots say …": a temporary data directory with chosen files,
// the scripted system services, the manual clocks and pool, every log line and every snapshot the
// coordinator published, and on request a local HTTPS data host.
//
//   CoordinatorFixture f;
//   f.write("settings.json", R"({"server_id": "eu-1"})");
//   f.create();
//   f.start_run();
//   f.rt.advance(3s);
//   EXPECT_EQ(f.last_snapshot().body.settings.server_id, "eu-1");

#include "core/snapshot/snapshot.h"
#include "runtime/coordinator/coordinator.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/https_fake.h"
#include "tests/support/manual_runtime.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certs.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test {

class CoordinatorFixture {
 public:
  // Wall clock at this Unix second unless a test sets another.
  static constexpr std::int64_t kStartUnix = 1'767'225'600;  // 2026-01-01T00:00:00Z

  CoordinatorFixture();
  CoordinatorFixture(const CoordinatorFixture&) = delete;
  CoordinatorFixture& operator=(const CoordinatorFixture&) = delete;
  // Cancels a run that was started and lets every loop end before the runtime goes.
  ~CoordinatorFixture();

  // Declared first: the coordinator and its tasks hold the runtime's clocks and pool.
  ManualRuntime rt;
  TempDir dir;
  FakeOs os;
  // The configuration the coordinator is created with: this build's durations, version "0.1.5", an
  // empty built-in list, the relay 203.0.113.80, no catalog, no data host, no site, no updater.
  // Tests change it before create().
  runtime::CoordinatorConfig config;

  [[nodiscard]] std::filesystem::path data_dir() const;
  // A file below the data directory, folders created.
  void write(std::string_view relative, std::string_view bytes) const;
  // Puts a folder where the file should be, so that reading it fails.
  void make_unreadable(std::string_view relative) const;
  [[nodiscard]] bool exists(std::string_view relative) const;
  // The system's hosts file (absent until set).
  void write_hosts(std::string_view text) const;

  // The local data host; the first call starts it and points the configuration's data base and
  // catalog addresses at it. Call before create().
  HttpsFake& data_host();
  // The test CA that the coordinator's client trusts (made on first use); call before create().
  const TestCa& ca();
  // Names the client sends to other places ("host:443:127.0.0.1:<port>"), so that a local fake can
  // stand for a named host. Set before create().
  std::vector<std::string> http_connect_to;

  // A site address for the configuration (sign-in becomes available).
  void use_site(std::string url = "https://site.kovra.test/");

  // Creates the coordinator as the program's setup does and starts watching its snapshots.
  std::shared_ptr<runtime::Coordinator> create();
  [[nodiscard]] runtime::Coordinator& coordinator() const { return *coordinator_; }
  [[nodiscard]] const std::shared_ptr<runtime::Coordinator>& shared() const { return coordinator_; }

  // Starts run_coordinator (nothing runs until the next drain or advance).
  std::shared_ptr<Finished<bool>> start_run();

  // Reads the state under the lock.
  template <class F>
  decltype(auto) state(F&& f) const {
    return coordinator_->with_state(std::forward<F>(f));
  }

  // The messages logged so far, without their time stamps, in order.
  [[nodiscard]] std::vector<std::string> log_lines() const;
  // The messages logged since the last call (or since the start), in order.
  [[nodiscard]] std::vector<std::string> new_log_lines();
  // Whether some logged message equals `line`.
  [[nodiscard]] bool logged(std::string_view line) const;

  // The snapshots published so far, oldest first: the one creation published, then every one the
  // channel held after a drain (sends between two drains show only the last, as for the window).
  [[nodiscard]] const std::vector<core::Snapshot>& snapshots();
  [[nodiscard]] core::Snapshot last_snapshot();

 private:
  std::optional<TestCa> ca_;
  std::unique_ptr<HttpsFake> data_host_;
  std::shared_ptr<runtime::Coordinator> coordinator_;
  std::shared_ptr<std::vector<core::Snapshot>> seen_ =
      std::make_shared<std::vector<core::Snapshot>>();
  std::size_t log_mark_ = 0;
};

}  // namespace kovra::test
