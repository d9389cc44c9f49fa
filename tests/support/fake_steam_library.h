#pragma once

// A stand-in for Steam's client library: C entry points that answer from one process-wide script,
// so the download helper's binding and passes can run without Steam.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_os_services.h"
#include "tests/support/steam_callbacks.h"

namespace kovra::test {

struct FakeSteamScript {
  // Which entry points the library exports.
  std::set<std::string> missing;
  std::string ugc_accessor = "SteamAPI_SteamUGC_v021";
  std::string user_accessor = "SteamAPI_SteamUser_v023";
  // Start-up answers.
  int init_flat_result = 0;
  bool init_result = true;
  bool ugc_present = true;
  bool user_present = true;
  std::int32_t pipe = 7;

  // Answers while running. Lists are taken one entry per call; the last entry stays.
  std::deque<bool> logged_on = {true};
  std::map<std::uint64_t, std::deque<std::uint32_t>> states;
  std::set<std::uint64_t> refuse_subscription;
  std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> download_info;
  std::deque<std::vector<FakeCallback>> frames;  // delivered one list per frame
  std::map<std::uint64_t, std::array<std::uint8_t, 16>> call_results;
  bool call_result_failed = false;

  // What happened.
  std::vector<std::string> calls;  // start-up calls and accessors, in order
  std::vector<std::uint64_t> subscribed;
  std::vector<std::pair<std::uint64_t, bool>> downloads;
  int frames_run = 0;
  std::vector<int> download_frames;  // `frames_run` at each download request
  std::vector<std::int32_t> expected_callbacks;
  int frees = 0;
  int shutdowns = 0;
};

// The script the fake library answers from; reset by make_fake_steam_library.
[[nodiscard]] FakeSteamScript& fake_steam();

// A fresh script and a library exporting what it names.
[[nodiscard]] std::shared_ptr<FakeLibrary> make_fake_steam_library(FakeSteamScript script = {});

}  // namespace kovra::test
