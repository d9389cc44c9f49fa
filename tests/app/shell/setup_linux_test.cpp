// Setup behind a window whose tray could not be built: the launcher runs without it and says why
// in its log, which a player can send, beside standard error. The coordinator it starts runs on
// until this test's own process ends.

#include "app/shell/setup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/app/shell/fake_main_window.h"
#include "tests/support/programs.h"
#include "tests/support/temp_dir.h"

namespace kovra::app {
namespace {

using namespace std::chrono_literals;

TEST(SetupApp, ATrayThatCannotBeBuiltIsToldInTheLog) {
  test::TempDir dir;
  auto window = std::make_shared<test::FakeMainWindow>();
  window->tray_error = "the tray icon could not be made";
  ASSERT_TRUE(setup_app(window, dir.path(), [] {}).has_value());
  const auto log = dir / "logs" / "launcher.log";
  EXPECT_TRUE(test::wait_until(
      [&] {
        return test::whole_file(log).find("Z tray: the tray icon could not be made\n") !=
               std::string::npos;
      },
      60s))
      << test::whole_file(log);
}

}  // namespace
}  // namespace kovra::app
