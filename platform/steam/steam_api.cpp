#include "platform/steam/steam_api.h"

#include <cstring>

#include "platform/storage/files.h"

namespace kovra::platform {

namespace fs = std::filesystem;

namespace {

std::uint64_t read_u64(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i)
    value |= std::uint64_t{bytes[at + i]} << (8 * i);
  return value;
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

std::int32_t read_i32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int32_t>(read_u32(bytes, at));
}

template <class F>
F bind(const LoadedLibrary& library, const char* name) {
  return reinterpret_cast<F>(library.symbol(name));
}

template <class F>
F bind_first(const LoadedLibrary& library, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (void* entry = library.symbol(name))
      return reinterpret_cast<F>(entry);
  }
  return nullptr;
}

// The payload of a message as bytes; empty when it has none.
std::span<const std::uint8_t> payload_of(const CallbackMessage& message) {
  if (message.payload == 0 || message.size <= 0)
    return {};
  return {reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(message.payload)),
          static_cast<std::size_t>(message.size)};
}

}  // namespace

CallbackMessage decode_callback_message(std::span<const std::uint8_t, kCallbackMessageSize> bytes) {
  return {read_i32(bytes, 4), read_u64(bytes, 8), read_i32(bytes, 16)};
}

std::optional<core::SteamEvent> decode_download_result(std::span<const std::uint8_t> payload,
                                                       std::uint32_t app_id) {
  if (payload.size() < 24 || read_u32(payload, 0) != app_id)
    return std::nullopt;
  return core::SteamEvent{core::SteamEvent::Kind::Downloaded, read_i32(payload, 16),
                          read_u64(payload, 8)};
}

std::optional<CallCompleted> decode_call_completed(std::span<const std::uint8_t> payload) {
  if (payload.size() < 16)
    return std::nullopt;
  return CallCompleted{read_u64(payload, 0), read_i32(payload, 8)};
}

core::SteamEvent decode_subscribe_result(
    std::span<const std::uint8_t, kSubscribeResultSize> bytes) {
  return {core::SteamEvent::Kind::Subscribed, read_i32(bytes, 0), read_u64(bytes, 8)};
}

std::expected<SteamApi, core::ModsJobProblem> load_steam_api(const OsServices& os,
                                                             const fs::path& steam_dir,
                                                             std::uint32_t app_id) {
  const fs::path path = steam_dir / "steam_api64.dll";
  if (!os.steam_library->supported() || !steam_dir.is_absolute() || !is_folder_at(steam_dir) ||
      !is_regular_file_at(path))
    return std::unexpected(core::ModsJobProblem::Unsupported{});
  auto loaded = os.steam_library->load(path);
  if (!loaded)
    return std::unexpected(core::ModsJobProblem::HelperFailed{});
  const LoadedLibrary& lib = **loaded;

  const auto init_flat = bind<steam_flat::InitFlat>(lib, "SteamAPI_InitFlat");
  const auto init = bind<steam_flat::Init>(lib, "SteamAPI_Init");
  SteamApi api;
  api.library = *loaded;
  api.shutdown = bind<steam_flat::Shutdown>(lib, "SteamAPI_Shutdown");
  const auto dispatch_init =
      bind<steam_flat::ManualDispatchInit>(lib, "SteamAPI_ManualDispatch_Init");
  const auto get_pipe = bind<steam_flat::GetPipe>(lib, "SteamAPI_GetHSteamPipe");
  api.run_frame = bind<steam_flat::RunFrame>(lib, "SteamAPI_ManualDispatch_RunFrame");
  api.next_callback =
      bind<steam_flat::GetNextCallback>(lib, "SteamAPI_ManualDispatch_GetNextCallback");
  api.free_last_callback =
      bind<steam_flat::FreeLastCallback>(lib, "SteamAPI_ManualDispatch_FreeLastCallback");
  api.call_result =
      bind<steam_flat::GetApiCallResult>(lib, "SteamAPI_ManualDispatch_GetAPICallResult");
  const auto ugc_accessor = bind_first<steam_flat::Accessor>(
      lib, {"SteamAPI_SteamUGC_v021", "SteamAPI_SteamUGC_v020", "SteamAPI_SteamUGC_v019",
            "SteamAPI_SteamUGC_v018", "SteamAPI_SteamUGC_v017", "SteamAPI_SteamUGC_v016"});
  const auto user_accessor = bind_first<steam_flat::Accessor>(
      lib, {"SteamAPI_SteamUser_v023", "SteamAPI_SteamUser_v022", "SteamAPI_SteamUser_v021"});
  api.subscribe_item = bind<steam_flat::SubscribeItem>(lib, "SteamAPI_ISteamUGC_SubscribeItem");
  api.download_item = bind<steam_flat::DownloadItem>(lib, "SteamAPI_ISteamUGC_DownloadItem");
  api.item_state = bind<steam_flat::GetItemState>(lib, "SteamAPI_ISteamUGC_GetItemState");
  api.download_info =
      bind<steam_flat::GetItemDownloadInfo>(lib, "SteamAPI_ISteamUGC_GetItemDownloadInfo");
  api.logged_on = bind<steam_flat::LoggedOn>(lib, "SteamAPI_ISteamUser_BLoggedOn");

  const bool complete =
      (init_flat != nullptr || init != nullptr) && api.shutdown != nullptr &&
      dispatch_init != nullptr && get_pipe != nullptr && api.run_frame != nullptr &&
      api.next_callback != nullptr && api.free_last_callback != nullptr &&
      api.call_result != nullptr && ugc_accessor != nullptr && user_accessor != nullptr &&
      api.subscribe_item != nullptr && api.download_item != nullptr && api.item_state != nullptr &&
      api.download_info != nullptr && api.logged_on != nullptr;
  if (!complete)
    return std::unexpected(core::ModsJobProblem::Unsupported{});

  if (init_flat != nullptr) {
    std::array<char, 1024> message{};
    if (init_flat(message.data()) != 0)
      return std::unexpected(core::ModsJobProblem::SteamUnavailable{});
  } else if (!init()) {
    return std::unexpected(core::ModsJobProblem::SteamUnavailable{});
  }
  dispatch_init();
  api.ugc = ugc_accessor();
  api.user = user_accessor();
  if (api.ugc == nullptr || api.user == nullptr) {
    api.shutdown();
    return std::unexpected(core::ModsJobProblem::SteamUnavailable{});
  }
  api.pipe = get_pipe();
  api.app_id = app_id;
  return api;
}

bool steam_user_logged_on(const SteamApi& api) {
  return api.logged_on(api.user);
}

bool ugc_subscribe_item(const SteamApi& api, std::uint64_t item) {
  return api.subscribe_item(api.ugc, item) != 0;
}

void ugc_download_item(const SteamApi& api, std::uint64_t item) {
  (void)api.download_item(api.ugc, item, true);
}

std::uint32_t ugc_item_state(const SteamApi& api, std::uint64_t item) {
  return api.item_state(api.ugc, item);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> ugc_item_download_info(const SteamApi& api,
                                                                              std::uint64_t item) {
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;
  if (!api.download_info(api.ugc, item, &downloaded, &total))
    return std::nullopt;
  return std::pair{downloaded, total};
}

std::vector<core::SteamEvent> pump_steam_callbacks(const SteamApi& api) {
  std::vector<core::SteamEvent> events;
  api.run_frame(api.pipe);
  // The message is filled by the library; it holds a pointer, so keep it aligned for one.
  alignas(8) std::array<std::uint8_t, kCallbackMessageSize> raw{};
  while (api.next_callback(api.pipe, raw.data())) {
    const CallbackMessage message = decode_callback_message(raw);
    if (message.callback == kCallbackDownloadResult) {
      if (auto event = decode_download_result(payload_of(message), api.app_id))
        events.push_back(*event);
    } else if (message.callback == kCallbackCallCompleted) {
      auto completed = decode_call_completed(payload_of(message));
      if (completed && completed->callback == kCallbackSubscribeResult) {
        alignas(8) std::array<std::uint8_t, kSubscribeResultSize> result{};
        bool failed = false;
        if (api.call_result(api.pipe, completed->call, result.data(),
                            static_cast<std::int32_t>(result.size()), kCallbackSubscribeResult,
                            &failed) &&
            !failed)
          events.push_back(decode_subscribe_result(result));
      }
    }
    api.free_last_callback(api.pipe);
    raw.fill(0);
  }
  return events;
}

void steam_api_shutdown(const SteamApi& api) {
  api.shutdown();
}

}  // namespace kovra::platform
