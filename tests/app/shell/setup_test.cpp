/*
 * Checks the pieces that setup joins together: the hooks that carry page commands and focus
 * changes to the coordinator, the handle that relabels the tray, and the lookups of the program
 * file and the data folder. The hooks run over a coordinator from the test fixture, with null for
 * app and state, so the paths tried here must do without those two.
 */
#include "app/shell/setup.h"

#include "core/snapshot/snapshot.h"
#include "runtime/coordinator/publishing/snapshot_publishing.h"
#include "runtime/coordinator/state/game_state.h"
#include "runtime/coordinator/state/state_areas.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "tests/app/shell/fake_main_window.h"
#include "tests/support/coordinator_fixture.h"

namespace kovra::app {
namespace {

struct Answer {
  bool ok = false;
  std::string json;
};

// Sends a command with an empty argument object and returns its answer. The responder writes to a
// local variable, so the answer has to come before invoke returns; the check after the call holds
// that rule.
Answer ask(LauncherHooks& hooks, const std::string& cmd) {
  std::optional<Answer> answer;
  hooks.invoke(cmd, core::json::Value(core::json::Object{}), Responder([&](CommandAnswer given) {
                 answer = Answer{given.ok, std::move(given.json)};
               }));
  EXPECT_TRUE(answer.has_value()) << cmd << " is answered at once";
  // Without an answer the caller gets ok = false and an empty text, so the test fails its checks
  // and still runs on.
  return answer.value_or(Answer{});
}

TEST(CoordinatorHooks, AnswerTheSnapshotAndRefuseOtherNames) {
  test::CoordinatorFixture f;
  auto hooks = coordinator_hooks(
      {.c = f.create(), .app = nullptr, .state = nullptr, .tasks = f.rt.io.get_executor()});
  const auto snapshot = ask(*hooks, "get_snapshot");
  EXPECT_TRUE(snapshot.ok);
  // Takes the snapshot a second time, so a request that raised seq by itself would break this
  // equality.
  EXPECT_EQ(snapshot.json, core::snapshot_to_json(runtime::current_snapshot(f.coordinator())));
  EXPECT_TRUE(snapshot.json.starts_with("{\"seq\":1,"));

  // The refusal is a JSON string with its own quotes, not bare text, so a quote in the command's
  // name must arrive escaped. An empty name leaves two spaces in the message.
  for (const auto& [cmd, text] : {std::pair{"Launch", "\"Command Launch not found\""},
                                  std::pair{"", "\"Command  not found\""},
                                  std::pair{"a\"b", "\"Command a\\\"b not found\""}}) {
    const auto refused = ask(*hooks, cmd);
    EXPECT_FALSE(refused.ok) << cmd;
    EXPECT_EQ(refused.json, text);
  }
}

TEST(CoordinatorHooks, PassTheWindowFocusOn) {
  test::CoordinatorFixture f;
  auto hooks = coordinator_hooks(
      {.c = f.create(), .app = nullptr, .state = nullptr, .tasks = f.rt.io.get_executor()});
  // Sets false and then true, so a hook that stored one fixed value would fail one of the two
  // checks.
  hooks->window_focus_changed(false);
  EXPECT_FALSE(f.state([](const auto& s) { return game_area(s).window_focused; }));
  hooks->window_focus_changed(true);
  EXPECT_TRUE(f.state([](const auto& s) { return game_area(s).window_focused; }));
}

TEST(WindowHandle, RelabelsTheTrayWhileTheWindowExists) {
  auto window = std::make_shared<test::FakeMainWindow>();
  auto handle = window_handle(window);
  handle->set_tray_language(core::Language::Uk);
  EXPECT_EQ(window->tray_languages, std::vector<core::Language>{core::Language::Uk});
  window.reset();
  // The handle does not own the window; once that is gone, a change of language has to pass
  // without effect.
  handle->set_tray_language(core::Language::De);
}

TEST(TheProgramFile, IsTheFileThisProcessRuns) {
  const auto program = launcher_program_file();
  EXPECT_TRUE(program.is_absolute()) << program;
  EXPECT_TRUE(std::filesystem::is_regular_file(program)) << program;
  // Ties the result to this test program's own name, so renaming the test binary breaks this line.
  // stem() drops an ending such as ".exe".
  EXPECT_TRUE(program.stem().string().starts_with("kovra_shell_tests")) << program;
}

TEST(TheDataFolder, IsTheApplicationsFolderInTheSystemsPlaceForUserData) {
  const auto dir = resolve_data_dir();
  ASSERT_TRUE(dir.has_value()) << dir.error();
  EXPECT_TRUE(dir->is_absolute());
  EXPECT_EQ(dir->filename(), "com.halbrek.kovralauncher");
}

}  // namespace
}  // namespace kovra::app
