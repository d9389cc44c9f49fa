#pragma once

// A manual runtime with a platform context over the scripted system and a temporary data
// directory, and a coordinator made from them when a test needs one.

#include "platform/context/context.h"
#include "platform/storage/log.h"
#include "runtime/coordinator/config/compiled_config.h"
#include "runtime/coordinator/coordinator.h"
#include "tests/support/fake_os_services.h"
#include "tests/support/manual_runtime.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace kovra::test {

// Ends with true once the operation has ended, whatever it gave.
template <class T>
asio::awaitable<bool> ended(asio::awaitable<T> op) {
  (void)co_await std::move(op);
  co_return true;
}

class OpsFixture {
 public:
  explicit OpsFixture(std::expected<std::shared_ptr<platform::HttpClient>, std::string> http =
                          std::unexpected(std::string("no client")))
      : ctx(make_context(std::move(http))) {}
  OpsFixture(const OpsFixture&) = delete;
  OpsFixture& operator=(const OpsFixture&) = delete;
  // The log's lines are written on a thread of their own: every one reaches its file before the
  // temporary folder goes, or a late one would make the log's folder again and keep it there.
  ~OpsFixture() { ctx->log().wait_idle(); }

  std::shared_ptr<const platform::PlatformContext> make_context(
      std::expected<std::shared_ptr<platform::HttpClient>, std::string> http) {
    // The user's temporary folder of the test's own, for a log that the data folder cannot take.
    std::filesystem::create_directories(dir / "temporary");
    auto log = platform::open_log_writer(dir / "data/logs", platform::system_wall_clock(),
                                         dir / "temporary");
    EXPECT_TRUE(log);
    return std::make_shared<const platform::PlatformContext>(
        std::move(*log), dir / "data", std::move(http), os.services(), dir / "steam");
  }

  std::shared_ptr<runtime::Coordinator> coordinator() {
    if (!coordinator_) {
      coordinator_ =
          runtime::Coordinator::create(ctx, runtime::compiled_coordinator_config(), rt.env());
    }
    return coordinator_;
  }

  TempDir dir;
  FakeOs os;
  ManualRuntime rt;
  std::shared_ptr<const platform::PlatformContext> ctx;

 private:
  std::shared_ptr<runtime::Coordinator> coordinator_;
};

}  // namespace kovra::test
