// A stand-in for Steam's client library on Windows, built as "steam_api64.dll" with the flat
// exports the download helper binds. It answers from "fake_steam.txt" beside the DLL, read at the
// first call, one rule a line (ids and numbers in decimal; a list's last entry stays):
//   init-flat CODE                     SteamAPI_InitFlat's answer (0 starts; by default 0)
//   no-ugc | no-user                   the accessor gives no interface
//   logged-on 1 0 ...                  BLoggedOn's answers in turn (by default 1)
//   state ID BITS ...                  GetItemState's answers for the item in turn (by default 0)
//   progress ID DONE/TOTAL ...         GetItemDownloadInfo's figures in turn (by default none)
//   refuse ID                          SubscribeItem gives no call for the item
//   frame N subscribed ID RESULT       at the Nth RunFrame: the item's subscription call completes
//   frame N downloaded ID RESULT [APP] at the Nth RunFrame: the item's download ends (app 221100)
//   frame N foreign-call ID            at the Nth RunFrame: a call of another kind completes
// It notes the calls that change something in "fake_steam_calls.txt" beside it, a line each.
// Built with FAKE_STEAM_WITHOUT_LOGGED_ON it lacks SteamAPI_ISteamUser_BLoggedOn.

#include <windows.h>

#include "tests/support/steam_callbacks.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using kovra::test::call_completed;
using kovra::test::download_result;
using kovra::test::FakeCallback;
using kovra::test::take_answer;

constexpr std::uint32_t kGameApp = 221100;
constexpr std::int32_t kPipe = 7;
constexpr std::uint64_t kCallBase = 1000;
constexpr std::int32_t kForeignCallback = 3405;

struct Script {
  int init_flat = 0;
  bool ugc = true;
  bool user = true;
  std::deque<bool> logged_on = {true};
  std::map<std::uint64_t, std::deque<std::uint32_t>> states;
  std::map<std::uint64_t, std::deque<std::pair<std::uint64_t, std::uint64_t>>> progress;
  std::set<std::uint64_t> refused;
  std::map<int, std::vector<FakeCallback>> frames;
  std::map<std::uint64_t, std::pair<std::int32_t, std::uint64_t>> call_results;
};

Script g_script;
bool g_read = false;
int g_frames_run = 0;
std::vector<FakeCallback> g_frame;
std::size_t g_next = 0;
int g_ugc_object = 0;
int g_user_object = 0;

// This DLL's own folder, with a trailing backslash.
std::wstring own_folder() {
  HMODULE self = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&g_read), &self);
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(self, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

void note(const std::string& line) {
  std::ofstream log(std::filesystem::path(own_folder() + L"fake_steam_calls.txt"),
                    std::ios::app | std::ios::binary);
  log << line << '\n';
}

void read_frame_rule(std::istringstream& words) {
  int frame = 0;
  std::string kind;
  std::uint64_t id = 0;
  words >> frame >> kind >> id;
  if (kind == "subscribed") {
    std::int32_t result = 0;
    words >> result;
    g_script.call_results[kCallBase + id] = {result, id};
    g_script.frames[frame].push_back(call_completed(kCallBase + id, 1313));
  } else if (kind == "downloaded") {
    std::int32_t result = 0;
    std::uint32_t app = kGameApp;
    words >> result >> app;
    g_script.frames[frame].push_back(download_result(app, id, result));
  } else if (kind == "foreign-call") {
    g_script.frames[frame].push_back(call_completed(kCallBase + id, kForeignCallback));
  }
}

void read_rule(const std::string& line) {
  std::istringstream words(line);
  std::string rule;
  words >> rule;
  std::uint64_t id = 0;
  if (rule == "init-flat") {
    words >> g_script.init_flat;
  } else if (rule == "no-ugc") {
    g_script.ugc = false;
  } else if (rule == "no-user") {
    g_script.user = false;
  } else if (rule == "logged-on") {
    g_script.logged_on.clear();
    for (int answer = 0; words >> answer;)
      g_script.logged_on.push_back(answer != 0);
  } else if (rule == "state" && words >> id) {
    for (std::uint32_t bits = 0; words >> bits;)
      g_script.states[id].push_back(bits);
  } else if (rule == "progress" && words >> id) {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    for (char slash = 0; words >> done >> slash >> total;)
      g_script.progress[id].emplace_back(done, total);
  } else if (rule == "refuse" && words >> id) {
    g_script.refused.insert(id);
  } else if (rule == "frame") {
    read_frame_rule(words);
  }
}

Script& script() {
  if (!g_read) {
    g_read = true;
    std::ifstream file(std::filesystem::path(own_folder() + L"fake_steam.txt"), std::ios::binary);
    for (std::string line; std::getline(file, line);) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      read_rule(line);
    }
  }
  return g_script;
}

std::string environment(const char* name) {
  char value[256];
  const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : "(none)";
}

}  // namespace

#define FAKE_STEAM_EXPORT extern "C" __declspec(dllexport)

FAKE_STEAM_EXPORT int SteamAPI_InitFlat(char* message) {
  note("InitFlat SteamAppId=" + environment("SteamAppId"));
  const int answer = script().init_flat;
  if (answer != 0)
    std::strcpy(message, "no Steam client running");
  return answer;
}

FAKE_STEAM_EXPORT bool SteamAPI_Init() {
  note("Init");
  return script().init_flat == 0;
}

FAKE_STEAM_EXPORT void SteamAPI_Shutdown() {
  note("Shutdown");
}

FAKE_STEAM_EXPORT void SteamAPI_ManualDispatch_Init() {
  note("ManualDispatch_Init");
}

FAKE_STEAM_EXPORT std::int32_t SteamAPI_GetHSteamPipe() {
  return kPipe;
}

FAKE_STEAM_EXPORT void SteamAPI_ManualDispatch_RunFrame(std::int32_t pipe) {
  if (pipe != kPipe)
    return;
  ++g_frames_run;
  auto it = script().frames.find(g_frames_run);
  g_frame = it == g_script.frames.end() ? std::vector<FakeCallback>{} : std::move(it->second);
  g_next = 0;
}

FAKE_STEAM_EXPORT bool SteamAPI_ManualDispatch_GetNextCallback(std::int32_t pipe, void* message) {
  if (pipe != kPipe || g_next >= g_frame.size())
    return false;
  kovra::test::write_callback_message(g_frame[g_next++], message);
  return true;
}

FAKE_STEAM_EXPORT void SteamAPI_ManualDispatch_FreeLastCallback(std::int32_t) {
  note("FreeLastCallback");
}

FAKE_STEAM_EXPORT bool SteamAPI_ManualDispatch_GetAPICallResult(std::int32_t pipe,
                                                                std::uint64_t call, void* out,
                                                                std::int32_t size,
                                                                std::int32_t expected,
                                                                bool* failed) {
  auto it = script().call_results.find(call);
  if (pipe != kPipe || expected != 1313 || size != 16 || it == g_script.call_results.end())
    return false;
  const auto bytes = kovra::test::subscribe_result(it->second.first, it->second.second);
  std::memcpy(out, bytes.data(), bytes.size());
  *failed = false;
  return true;
}

FAKE_STEAM_EXPORT void* SteamAPI_SteamUGC_v021() {
  note("SteamUGC");
  return script().ugc ? &g_ugc_object : nullptr;
}

FAKE_STEAM_EXPORT void* SteamAPI_SteamUser_v023() {
  note("SteamUser");
  return script().user ? &g_user_object : nullptr;
}

FAKE_STEAM_EXPORT std::uint64_t SteamAPI_ISteamUGC_SubscribeItem(void* ugc, std::uint64_t item) {
  if (ugc != &g_ugc_object)
    return 0;
  note("SubscribeItem " + std::to_string(item));
  return script().refused.contains(item) ? 0 : kCallBase + item;
}

FAKE_STEAM_EXPORT bool SteamAPI_ISteamUGC_DownloadItem(void* ugc, std::uint64_t item,
                                                       bool high_priority) {
  if (ugc != &g_ugc_object)
    return false;
  note("DownloadItem " + std::to_string(item) + (high_priority ? " high" : " low"));
  return true;
}

FAKE_STEAM_EXPORT std::uint32_t SteamAPI_ISteamUGC_GetItemState(void* ugc, std::uint64_t item) {
  if (ugc != &g_ugc_object)
    return 0;
  return take_answer<std::uint32_t>(script().states[item], 0);
}

FAKE_STEAM_EXPORT bool SteamAPI_ISteamUGC_GetItemDownloadInfo(void* ugc, std::uint64_t item,
                                                              std::uint64_t* downloaded,
                                                              std::uint64_t* total) {
  auto it = script().progress.find(item);
  if (ugc != &g_ugc_object || it == g_script.progress.end() || it->second.empty())
    return false;
  const auto [done, all] = take_answer(it->second, std::pair<std::uint64_t, std::uint64_t>{});
  *downloaded = done;
  *total = all;
  return true;
}

#ifndef FAKE_STEAM_WITHOUT_LOGGED_ON
FAKE_STEAM_EXPORT bool SteamAPI_ISteamUser_BLoggedOn(void* user) {
  return user == &g_user_object && take_answer<bool>(script().logged_on, true);
}
#endif
