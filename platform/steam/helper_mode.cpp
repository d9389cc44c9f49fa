#include "platform/steam/helper_mode.h"

#include <filesystem>
#include <unordered_set>
#include <vector>

#include "core/steam/helper_protocol.h"
#include "platform/steam/steam_api.h"
#include "platform/storage/files.h"

namespace kovra::platform {

namespace {

constexpr std::chrono::milliseconds kPassPause{500};

// The ids without repeats, each where it first came: one item is asked and reported once per pass.
std::vector<std::uint64_t> distinct(std::vector<std::uint64_t> ids) {
  std::unordered_set<std::uint64_t> seen;
  std::erase_if(ids, [&](std::uint64_t id) { return !seen.insert(id).second; });
  return ids;
}

}  // namespace

int run_workshop_helper(const OsServices& os, std::span<const std::string_view> args,
                        HelperIo& io) {
  const std::filesystem::path steam_dir =
      text_path(args.empty() ? std::string_view{} : args.front());
  const std::vector<std::uint64_t> ids =
      distinct(core::helper_item_ids(args.empty() ? args : args.subspan(1)));

  if (!io.start_input_watch())
    return kHelperWatcherExit;
  auto api = load_steam_api(os, steam_dir, kGameAppNumber);
  if (!api) {
    io.write_line(core::format_helper_line(core::HelperMessage::Fail{api.error()}));
    return static_cast<int>(core::HelperExit::SteamFailed);
  }
  io.write_line(core::format_helper_line(core::HelperMessage::Ready{}));
  SteamApiPort port(*api);
  core::HelperRun run = core::start_helper_run(ids);
  for (;;) {
    const bool input_ended = io.input_ended();
    const core::HelperPassResult pass = core::run_helper_pass(run, port, input_ended);
    for (const auto& line : pass.lines)
      io.write_line(core::format_helper_line(line));
    if (pass.exit) {
      steam_api_shutdown(*api);
      return static_cast<int>(*pass.exit);
    }
    io.pause(kPassPause);
  }
}

}  // namespace kovra::platform
