#pragma once

// A coordinator over a Steam folder on disk with the game, its anti-cheat files and Workshop
// items, a game server on the loopback, a scripted system (processes, the signed-in account, the
// Workshop's answers through curl) and a driver that runs one evaluation's pool jobs in order,
// letting chosen jobs fail or hang.

#include "core/records/settings.h"
#include "core/records/user_config.h"
#include "core/snapshot/readiness.h"
#include "runtime/coordinator/state/server_list_state.h"
#include "runtime/coordinator/state/state_areas.h"
#include "runtime/readiness/readiness_evaluation.h"
#include "tests/core/crypto/test_signer.h"
#include "tests/support/coordinator_fixture.h"
#include "tests/support/steam_install.h"
#include "tests/support/udp_game_server_fake.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kovra::test {

using namespace std::chrono_literals;

// The order in which a plain evaluation (no passport key, mods to ask the Workshop about, no
// process list handed in) submits its jobs.
enum Job : std::size_t {
  kSteamDirJob,
  kGameJob,
  kLibraryJob,
  kQueryJob,
  kScanJob,
  kDetailsJob,
  kProcessJob,
  kVersionJob,
  kSignInJob,
  kBattleyeJob,
};

// What the driver does with a job: run it, drop it (the job fails), leave it hanging while the
// clock moves past every limit, or leave it hanging and raise the coordinator's cancel signal.
enum class Fate { Run, Drop, Hang, Cancel };

struct InstalledMod {
  std::uint32_t id = 0;
  std::string name;
  std::optional<std::string> manifest;  // none: installed without a manifest entry
};

struct Evaluated {
  runtime::ReadinessOutcome outcome;
  core::Readiness record;
  std::size_t jobs = 0;
};

class ReadinessFixture {
 public:
  ReadinessFixture() {
    f.os.places->steam_default = f.dir / "steam";
    write_steam_with_game(f.dir / "steam");
    game_state("4");
    signed_in(true);
    running({"explorer.exe", "steam.exe"});
    f.os.programs->on_run = [this](const platform::Command&) -> std::optional<platform::ToolRun> {
      details_requests.fetch_add(1);
      return platform::ToolRun{0, details_answer};
    };
    server.id = "eu-1";
    server.name = "EU 1";
    server.host = "127.0.0.1";
    server.port = 2302;
    serve(script({}));
  }

  // The game server answers from this script (a new one, on a new port).
  void serve(GameServerScript script) {
    game_server = std::make_unique<UdpGameServerFake>(std::move(script));
    server.query_port = game_server->port();
  }

  // Creates the coordinator with `server` listed and selected.
  runtime::Coordinator& create() {
    f.create();
    list_server();
    return f.coordinator();
  }
  void list_server() {
    f.state([this](runtime::CoordinatorState& s) {
      server_list_area(s).servers = {server};
      settings_area(s).server_id = server.id;
    });
  }

  void game_state(std::string_view flags) {
    f.dir.write(
        "steam/steamapps/appmanifest_221100.acf",
        fmt::format("\"AppState\"\n{{\n\t\"appid\"\t\"221100\"\n\t\"installdir\"\t\"DayZ\"\n"
                    "\t\"StateFlags\"\t\"{}\"\n\t\"BytesToDownload\"\t\"2048\"\n}}\n",
                    flags));
  }
  void signed_in(bool yes) {
    const std::string value = yes ? std::string("\x07\x00\x00\x00", 4) : std::string(4, '\0');
    f.os.registry->set(platform::RegistryRoot::CurrentUser, "Software\\Valve\\Steam\\ActiveProcess",
                       "ActiveUser", platform::RegistryValue{platform::kRegDword, value});
  }
  void running(std::vector<std::string> names) {
    f.os.processes->images = std::optional<std::vector<std::string>>(std::move(names));
  }

  // Installs the mods in Steam's Workshop folder.
  void install(const std::vector<InstalledMod>& mods) {
    std::string manifest = "\"AppWorkshop\"\n{\n\t\"WorkshopItemsInstalled\"\n\t{\n";
    for (const auto& mod : mods) {
      manifest += fmt::format("\t\t\"{}\"\n\t\t{{\n", mod.id);
      if (mod.manifest) {
        manifest += fmt::format("\t\t\t\"manifest\"\t\"{}\"\n", *mod.manifest);
      }
      manifest += "\t\t}\n";
      f.dir.write(fmt::format("steam/steamapps/workshop/content/221100/{}/addons/a.pbo", mod.id),
                  "x");
      f.dir.write(fmt::format("steam/steamapps/workshop/content/221100/{}/meta.cpp", mod.id),
                  fmt::format("name = \"{}\";\n", mod.name));
    }
    manifest += "\t}\n}\n";
    f.dir.write("steam/steamapps/workshop/appworkshop_221100.acf", manifest);
  }

  // What the Workshop answers: each id with its content manifest.
  void workshop_offers(const std::vector<std::pair<std::uint32_t, std::string>>& items) {
    std::vector<std::string> parts;
    for (const auto& [id, manifest] : items) {
      parts.push_back(fmt::format(
          R"({{"publishedfileid":"{}","result":1,"hcontent_file":"{}","time_updated":1700000000}})",
          id, manifest));
    }
    details_answer = fmt::format(R"({{"response":{{"result":1,"publishedfiledetails":[{}]}}}})",
                                 fmt::join(parts, ","));
  }

  // The game server's rules answer: these mods (in the order the server lists them), cut short
  // when `incomplete`.
  static GameServerScript script(const std::vector<std::pair<std::uint32_t, std::string>>& mods,
                                 bool incomplete = false,
                                 std::string version = std::string(kGameVersion)) {
    std::vector<FakeMod> blob_mods;
    for (const auto& [id, name] : mods) {
      blob_mods.push_back(FakeMod{id, le_id(id), name});
    }
    FakeServerInfo info;
    info.version = std::move(version);
    GameServerScript out;
    out.info = info_payload(info);
    out.rules = rules_payload(blob_rules(mod_blob(blob_mods, incomplete)));
    return out;
  }

  // Starts one evaluation; nothing runs until `drive`.
  std::shared_ptr<Finished<Evaluated>> start(
      std::optional<std::vector<std::string>> processes = std::nullopt,
      std::optional<std::string> profile = std::nullopt) {
    return f.rt.start(run(f.shared(), std::move(profile), std::move(processes), server));
  }

  // Runs the jobs of the evaluations in flight in submission order (numbers counted from `base`),
  // each as its fate says, until all have ended.
  template <class T>
  void drive(const std::vector<std::shared_ptr<Finished<T>>>& runs, std::size_t base,
             const std::map<std::size_t, Fate>& fates = {}) {
    const auto all_done = [&] {
      return std::ranges::all_of(runs, [](const auto& r) { return r->done(); });
    };
    for (int step = 0; step < 400 && !all_done(); ++step) {
      f.rt.drain();
      bool ran = false;
      for (const std::size_t number : f.rt.pool.held()) {
        const auto fate = fates.find(number - base);
        const Fate what = fate == fates.end() ? Fate::Run : fate->second;
        if (what == Fate::Run) {
          f.rt.pool.run(number);
          ran = true;
          break;
        }
        if (what == Fate::Cancel) {
          f.coordinator().cancel.raise();
          continue;
        }
        if (what == Fate::Drop) {
          f.rt.pool.drop(number);
          ran = true;
          break;
        }
      }
      f.rt.drain();
      if (!ran && !all_done()) {
        f.rt.advance(1s);
      }
    }
    ASSERT_TRUE(all_done());
    // A hanging job is let go unrun: its evaluation no longer waits for it.
    for (const std::size_t number : f.rt.pool.held()) {
      f.rt.pool.drop(number);
    }
    f.rt.drain();
  }

  // One evaluation from start to end.
  Evaluated evaluate(const std::map<std::size_t, Fate>& fates = {},
                     std::optional<std::vector<std::string>> processes = std::nullopt,
                     std::optional<std::string> profile = std::nullopt) {
    const std::size_t base = f.rt.pool.submitted();
    auto r = start(std::move(processes), std::move(profile));
    drive<Evaluated>({r}, base, fates);
    if (!r->done()) {
      return {};
    }
    Evaluated out = std::move(*r->value);
    out.jobs = f.rt.pool.submitted() - base;
    return out;
  }

  static runtime::ReadinessBlocked blocked_of(const Evaluated& e) {
    const auto* b = std::get_if<runtime::ReadinessBlocked>(&e.outcome);
    return b != nullptr
               ? *b
               : runtime::ReadinessBlocked{core::ReadinessState::Ready, core::Problem::Ready{}};
  }
  static bool ready(const Evaluated& e) {
    return std::holds_alternative<runtime::LaunchPlan>(e.outcome);
  }

  // Members in order of destruction: the server outlives nothing that asks it.
  std::unique_ptr<UdpGameServerFake> game_server;
  CoordinatorFixture f;
  core::Server server;
  std::string details_answer = R"({"response":{"result":1,"publishedfiledetails":[]}})";
  std::atomic<int> details_requests{0};

 private:
  static asio::awaitable<Evaluated> run(std::shared_ptr<runtime::Coordinator> coordinator,
                                        std::optional<std::string> profile,
                                        std::optional<std::vector<std::string>> processes,
                                        core::Server server) {
    core::Readiness record;
    record.server_id = server.id;
    auto evaluation =
        runtime::evaluate_readiness(std::move(coordinator), std::move(profile),
                                    std::move(processes), std::move(server), std::move(record));
    runtime::ReadinessEvaluation evaluated = co_await std::move(evaluation);
    Evaluated out;
    out.outcome = std::move(evaluated.outcome);
    out.record = std::move(evaluated.readiness);
    co_return out;
  }
};

}  // namespace kovra::test
