#include "tests/support/fake_steam_library.h"

#include <cstring>

namespace kovra::test {

namespace {

FakeSteamScript g_script;
std::vector<FakeCallback> g_frame;
std::size_t g_next = 0;
int g_ugc_object = 0;
int g_user_object = 0;

extern "C" {

int fake_init_flat(char* message) {
  g_script.calls.push_back("InitFlat");
  // The library writes its message here when it refuses to start.
  std::strcpy(message, "no Steam client running");
  return g_script.init_flat_result;
}
bool fake_init() {
  g_script.calls.push_back("Init");
  return g_script.init_result;
}
void fake_shutdown() {
  ++g_script.shutdowns;
}
void fake_dispatch_init() {
  g_script.calls.push_back("ManualDispatch_Init");
}
std::int32_t fake_get_pipe() {
  return g_script.pipe;
}
void fake_run_frame(std::int32_t) {
  ++g_script.frames_run;
  g_frame = g_script.frames.empty() ? std::vector<FakeCallback>{} : g_script.frames.front();
  if (!g_script.frames.empty())
    g_script.frames.pop_front();
  g_next = 0;
}
bool fake_next_callback(std::int32_t pipe, void* message) {
  if (pipe != g_script.pipe || g_next >= g_frame.size())
    return false;
  write_callback_message(g_frame[g_next++], message);
  return true;
}
void fake_free_last(std::int32_t) {
  ++g_script.frees;
}
bool fake_call_result(std::int32_t, std::uint64_t call, void* out, std::int32_t size,
                      std::int32_t expected, bool* failed) {
  g_script.expected_callbacks.push_back(expected);
  auto it = g_script.call_results.find(call);
  if (it == g_script.call_results.end() || size != 16)
    return false;
  std::memcpy(out, it->second.data(), 16);
  *failed = g_script.call_result_failed;
  return true;
}
void* fake_ugc_accessor() {
  g_script.calls.push_back(g_script.ugc_accessor);
  return g_script.ugc_present ? &g_ugc_object : nullptr;
}
void* fake_user_accessor() {
  g_script.calls.push_back(g_script.user_accessor);
  return g_script.user_present ? &g_user_object : nullptr;
}
std::uint64_t fake_subscribe(void* ugc, std::uint64_t item) {
  if (ugc != &g_ugc_object)
    return 0;
  g_script.subscribed.push_back(item);
  return g_script.refuse_subscription.contains(item) ? 0 : 1000 + item;
}
bool fake_download(void* ugc, std::uint64_t item, bool high) {
  if (ugc != &g_ugc_object)
    return false;
  g_script.downloads.emplace_back(item, high);
  g_script.download_frames.push_back(g_script.frames_run);
  return true;
}
std::uint32_t fake_item_state(void* ugc, std::uint64_t item) {
  if (ugc != &g_ugc_object)
    return 0;
  return take_answer<std::uint32_t>(g_script.states[item], 0);
}
bool fake_download_info(void* ugc, std::uint64_t item, std::uint64_t* downloaded,
                        std::uint64_t* total) {
  auto it = g_script.download_info.find(item);
  if (ugc != &g_ugc_object || it == g_script.download_info.end())
    return false;
  *downloaded = it->second.first;
  *total = it->second.second;
  return true;
}
bool fake_logged_on(void* user) {
  return user == &g_user_object && take_answer<bool>(g_script.logged_on, true);
}

}  // extern "C"

template <class F>
void* entry(F function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace

FakeSteamScript& fake_steam() {
  return g_script;
}

std::shared_ptr<FakeLibrary> make_fake_steam_library(FakeSteamScript script) {
  g_script = std::move(script);
  g_frame.clear();
  g_next = 0;
  const std::map<std::string, void*> all = {
      {"SteamAPI_InitFlat", entry(&fake_init_flat)},
      {"SteamAPI_Init", entry(&fake_init)},
      {"SteamAPI_Shutdown", entry(&fake_shutdown)},
      {"SteamAPI_ManualDispatch_Init", entry(&fake_dispatch_init)},
      {"SteamAPI_GetHSteamPipe", entry(&fake_get_pipe)},
      {"SteamAPI_ManualDispatch_RunFrame", entry(&fake_run_frame)},
      {"SteamAPI_ManualDispatch_GetNextCallback", entry(&fake_next_callback)},
      {"SteamAPI_ManualDispatch_FreeLastCallback", entry(&fake_free_last)},
      {"SteamAPI_ManualDispatch_GetAPICallResult", entry(&fake_call_result)},
      {g_script.ugc_accessor, entry(&fake_ugc_accessor)},
      {g_script.user_accessor, entry(&fake_user_accessor)},
      {"SteamAPI_ISteamUGC_SubscribeItem", entry(&fake_subscribe)},
      {"SteamAPI_ISteamUGC_DownloadItem", entry(&fake_download)},
      {"SteamAPI_ISteamUGC_GetItemState", entry(&fake_item_state)},
      {"SteamAPI_ISteamUGC_GetItemDownloadInfo", entry(&fake_download_info)},
      {"SteamAPI_ISteamUser_BLoggedOn", entry(&fake_logged_on)},
  };
  auto library = std::make_shared<FakeLibrary>();
  for (const auto& [name, function] : all) {
    if (!g_script.missing.contains(name))
      library->symbols[name] = function;
  }
  return library;
}

}  // namespace kovra::test
