// The launcher's first start on a computer where it has never run: no data directory, no Steam,
// the community's data host answering.

#include "platform/storage/files.h"
#include "tests/scenarios/data_host_peer.h"
#include "tests/scenarios/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace kovra::test::scenario {
namespace {

// The disk under the launcher's writes. A slow one, once the catalog is on its way, holds the
// first flush of a written file until the data host has been asked for the catalog again: the
// store of the first catalog then outlasts its limit of 10 s, as it does where other programs'
// writes keep the disk busy, goes on past it and keeps the catalog, and the next round finds it
// kept. Lives longer than the launcher, whose writes it takes.
class Disk {
 public:
  explicit Disk(bool slow) {
    if (!slow)
      return;
    platform::FileCalls calls = platform::system_file_calls();
    calls.sync = [held = held_, sync = calls.sync](platform::NativeFile file) {
      held->wait();
      return sync(file);
    };
    replaced_.emplace(std::move(calls));
  }

  // From now on the first flush waits for the catalog to be asked for again.
  void hold(const DataHostPeer& host) {
    if (replaced_)
      held_->hold(host);
  }
  // Once the catalog loop has asked again, it has given up on the held store: the flush goes on.
  void release_when_asked_again() {
    if (replaced_)
      held_->release_when_asked_again();
  }

 private:
  struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    const DataHostPeer* host = nullptr;          // holding while set
    std::optional<std::size_t> asked_when_held;  // the catalog's requests when a flush was held

    void hold(const DataHostPeer& peer) {
      const std::scoped_lock lock(mutex);
      host = &peer;
    }
    void wait() {
      std::unique_lock lock(mutex);
      if (host == nullptr)
        return;
      if (!asked_when_held) {
        asked_when_held = host->requests_for(kCatalogPath);
        changed.notify_all();
      }
      changed.wait(lock, [&] { return host == nullptr; });
    }
    void release_when_asked_again() {
      std::unique_lock lock(mutex);
      EXPECT_TRUE(changed.wait_for(lock, kUnderLoad, [&] { return asked_when_held.has_value(); }))
          << "the catalog was not written";
      const std::size_t held_at = asked_when_held.value_or(0);
      lock.unlock();
      EXPECT_TRUE(
          Harness::poll([&] { return host->requests_for(kCatalogPath) > held_at; }, kUnderLoad))
          << "the catalog loop did not ask again";
      lock.lock();
      host = nullptr;
      changed.notify_all();
    }
  };

  std::shared_ptr<Held> held_ = std::make_shared<Held>();
  std::optional<platform::ScopedFileCalls> replaced_;
};

// The same start on a disk that answers at once and on one slower than the store's limit: either
// way the catalog is kept and confirmed. Confirmed by the round that stored it, or, where the store
// outlasted its limit (on any disk under load), by the next round, which finds it kept already.
TEST(FirstStart, EmptyDataDirectoryFillsFromTheDataHost) {
  for (const bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "a disk slower than the store's limit" : "a disk that answers at once");
    Disk disk(slow);
    Harness h;
    DataHostPeer host(h);
    const CatalogDocument catalog{.revision = 7, .servers = {{.id = "eu-1"}, {.id = "eu-2"}}};
    host.serve_catalog(catalog);
    ASSERT_FALSE(std::filesystem::exists(h.data_dir()));

    // The host is not reachable yet: the first snapshots show the defaults and why nothing can be
    // played.
    host.set_down(true);
    h.start();
    run_steps(h,
              {
                  {.what = "nothing stored, nothing fetched yet",
                   .keys = {{"config_error", R"({"code":"NO_SERVERS"})"},
                            {"servers", "[]"},
                            {"catalog_outdated", "true"},
                            {"readiness.state", R"("CONFIG_ERROR")"},
                            {"settings",
                             R"({"auto_download_mods":true,"auto_update":false,"language":null,)"
                             R"("mods_consent":false,"profile_name":null,"ru_relay":false,)"
                             R"("server_id":null,"steam_restart_auto":false,"vpn_bypass":false})"},
                            {"launcher.version", R"("0.1.5")"}},
                   .log_lines = {"server list problem: NoServers"},
                   .files = {"logs/launcher.log"}},
              });
    EXPECT_FALSE(h.exists("catalog.json"));
    EXPECT_FALSE(h.exists("settings.json"));

    disk.hold(host);
    host.set_down(false);
    disk.release_when_asked_again();
    run_steps(h, {
                     {.what = "the catalog is fetched, checked and stored",
                      .keys = {{"config_error", "null"},
                               {"catalog_outdated", "false"},
                               {"catalog_problem", "null"},
                               {"servers.0.id", R"("eu-1")"},
                               {"servers.1.id", R"("eu-2")"},
                               {"servers.1.address", R"("127.0.0.1:2302")"}},
                      .log_lines = {"servers: eu-1, eu-2"},
                      .files = {"catalog.json", "catalog.json.sig", "state/revisions.json"}},
                     {.what = "readiness names what is missing first: Steam",
                      .keys = {{"readiness.state", R"("STEAM_NOT_FOUND")"},
                               {"readiness.notice", R"({"code":"STEAM_NOT_FOUND"})"}}},
                 });
    const auto rounds = h.log_lines_starting("catalog: ");
    const auto logged = [&](std::string_view line) {
      return std::ranges::find(rounds, line) != rounds.end();
    };
    if (slow)
      EXPECT_TRUE(logged("catalog: up to date with the CDN")) << testing::PrintToString(rounds);
    else
      EXPECT_TRUE(logged("catalog: downloaded revision 7") ||
                  logged("catalog: up to date with the CDN"))
          << testing::PrintToString(rounds);
    EXPECT_EQ(h.read("catalog.json"), host.catalog_text(catalog));
    EXPECT_FALSE(h.exists("settings.json")) << "nothing the user chose is there to save";

    // The next start reads what the first one stored, with the data host gone quiet.
    host.set_down(true);
    h.restart();
    const auto again = h.snapshot();
    EXPECT_EQ(json_text(at_path(again, "config_error")), "null");
    EXPECT_EQ(json_text(at_path(again, "servers.1.id")), R"("eu-2")");
  }
}

}  // namespace
}  // namespace kovra::test::scenario
