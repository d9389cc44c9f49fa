#pragma once

// The coordinator of the Steam tasks' fixture with what the command bodies need besides: a Steam
// library on disk with Workshop items, a download helper child that starts and stops at once, and
// a way to run one body to its end.

#include "core/crypto/sha1.h"
#include "platform/os/os_services.h"
#include "runtime/actions/command_frame.h"
#include "runtime/coordinator/state/evaluation_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/coordinator/state/steam_state.h"
#include "tests/runtime/steam/steam_tasks_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::test {

// ACTION_FAILED as the answers carry it.
inline core::Problem failed(core::Action action, std::string detail) {
  return core::Problem{core::Problem::ActionFailed{action, std::move(detail)}};
}

// A child that is gone as soon as its input closes.
class QuietChild final : public platform::ChildProcess {
 public:
  std::optional<bool> has_exited() override { return true; }
  void terminate_and_wait() override {}
};
class QuietInput final : public platform::ChildInput {};

class ActionsFixture {
 public:
  ActionsFixture() = default;

  // Creates the coordinator; the log is marked after what creation wrote.
  runtime::Coordinator& create() {
    auto& created = s.create();
    mark_log();
    return created;
  }
  [[nodiscard]] std::shared_ptr<runtime::Coordinator> c() const { return s.f.shared(); }

  // Runs a body to its end, with every pool job it gives.
  template <class T>
  T run(asio::awaitable<T> body) {
    auto finished = s.f.rt.start(std::move(body));
    s.settle_until(finished);
    if (!finished->done()) {
      throw std::runtime_error("the body did not end");
    }
    return std::move(*finished->value);
  }
  // Starts a body; the test moves it on.
  template <class T>
  std::shared_ptr<Finished<T>> start(asio::awaitable<T> body) {
    return s.f.rt.start(std::move(body));
  }

  // Moves the clock in half-second steps, running every job that becomes due on the way.
  void advance_settled(std::chrono::milliseconds d) {
    s.settle();
    for (std::chrono::milliseconds done{0}; done < d; done += std::chrono::milliseconds(500)) {
      s.f.rt.advance(std::min(std::chrono::milliseconds(500), d - done));
      s.settle();
    }
  }
  // Every program start fails with `text`.
  void starts_fail(std::string text) {
    s.f.os.programs->on_spawn =
        [text = std::move(text)](
            const platform::Command&) -> std::expected<void, platform::PlatformError> {
      return std::unexpected(platform::PlatformError::other(text));
    };
  }
  [[nodiscard]] std::uint8_t phase() const {
    return s.f.state(
        [](const runtime::CoordinatorState& st) { return steam_area(st).steam_sign_in.phase; });
  }

  // Makes "settings.json" unwritable: a folder stands where the file would be renamed.
  void refuse_settings_writes() const { s.f.make_unreadable("settings.json"); }
  [[nodiscard]] std::string settings_file() const { return read("settings.json"); }
  [[nodiscard]] std::string read(std::string_view relative) const {
    return whole_file(s.f.data_dir() / relative);
  }

  // The log lines written after the mark.
  void mark_log() { log_mark_ = s.f.log_lines().size(); }
  [[nodiscard]] std::vector<std::string> new_lines() const {
    auto lines = s.f.log_lines();
    return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(log_mark_, lines.size())),
            lines.end()};
  }
  // The snapshots published after the mark.
  void mark_snapshots() { snapshot_mark_ = s.f.snapshots().size(); }
  [[nodiscard]] std::size_t new_snapshots() { return s.f.snapshots().size() - snapshot_mark_; }

  // The Steam library of the game, and its install record in the state.
  [[nodiscard]] std::filesystem::path library() const { return s.f.dir / "library"; }
  [[nodiscard]] core::GameInstall install() const {
    core::GameInstall out;
    out.library_dir = library().string();
    out.game_dir = (library() / "steamapps" / "common" / "DayZ").string();
    return out;
  }
  void put_install() const {
    s.f.state([install = install()](runtime::CoordinatorState& state) {
      evaluation_area(state).game_install = install;
    });
  }
  // The Workshop manifest recording these items with these sizes (none: no "size" key).
  void write_manifest(
      const std::vector<std::pair<std::string, std::optional<std::uint64_t>>>& items) const {
    std::string text = "\"AppWorkshop\"\n{\n\t\"WorkshopItemsInstalled\"\n\t{\n";
    for (const auto& [id, size] : items) {
      text += "\t\t\"" + id + "\"\n\t\t{\n";
      if (size) {
        text += "\t\t\t\"size\"\t\t\"" + std::to_string(*size) + "\"\n";
      }
      text += "\t\t}\n";
    }
    text += "\t}\n}\n";
    write_file(workshop() / "appworkshop_221100.acf", text);
  }
  // A ".pbo" file in the item's addons folder: `body` and a trailer of a zero byte and the SHA-1 of
  // the body, or of something else when `damaged`.
  void write_pbo(std::string_view id, std::string_view name, std::string_view body,
                 bool damaged = false) const {
    const std::string hashed = damaged ? std::string(body) + "x" : std::string(body);
    const auto digest = core::sha1_of(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(hashed.data()), hashed.size()));
    std::string bytes(body);
    bytes.push_back('\0');
    bytes.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    write_addon_file(id, name, bytes);
  }
  void write_addon_file(std::string_view id, std::string_view name, std::string_view bytes) const {
    write_file(item_folder(id) / "addons" / name, bytes);
  }
  [[nodiscard]] std::filesystem::path item_folder(std::string_view id) const {
    return workshop() / "content" / "221100" / id;
  }
  [[nodiscard]] bool item_folder_exists(std::string_view id) const {
    return std::filesystem::exists(item_folder(id));
  }

  // The download helper starts (a child that ends at once), and its starts are counted.
  void helper_starts() {
    s.f.state(
        [](runtime::CoordinatorState& state) { evaluation_area(state).steam_api_present = true; });
    s.f.os.programs->on_start_piped = [count = helper_starts_](const platform::Command&)
        -> std::expected<platform::PipedChild, platform::PlatformError> {
      ++*count;
      platform::PipedChild child;
      child.process = std::make_unique<QuietChild>();
      child.input = std::make_unique<QuietInput>();
      return child;
    };
  }
  [[nodiscard]] int helper_start_count() const { return *helper_starts_; }

  // A readiness record of "eu-1" listing these mods (each installed at version "1").
  static core::Readiness on_disk(const std::vector<std::string>& ids) {
    auto r = SteamTasksFixture::missing({});
    r.state = core::ReadinessState::Ready;
    r.notice = core::Problem::Ready{};
    for (const auto& id : ids) {
      r.mods.push_back(SteamTasksFixture::mod(id, core::ModState::Ready, "1"));
    }
    return r;
  }

  SteamTasksFixture s;

 private:
  [[nodiscard]] std::filesystem::path workshop() const {
    return library() / "steamapps" / "workshop";
  }

  std::size_t log_mark_ = 0;
  std::size_t snapshot_mark_ = 0;
  std::shared_ptr<int> helper_starts_ = std::make_shared<int>(0);
};

}  // namespace kovra::test
