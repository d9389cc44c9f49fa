#pragma once

// The launcher's own mods download through its download helper (ModsJob), and the check of one
// mod's files (ModCheck).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/snapshot/tagged.h"

namespace kovra::core {

enum class ModsJobPhase : std::uint8_t {
  Subscribing,
  Queued,
  Downloading,
  Installing,
  Done,
  Failed
};

// One Workshop item of a request.
struct ModsJobItem {
  std::string id;
  ModsJobPhase phase = ModsJobPhase::Subscribing;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;  // 0 while Steam has not said

  bool operator==(const ModsJobItem&) const = default;
};

// Why the last request stopped or cannot start. Tagged "kind".
struct ModsJobProblem {
  struct Unsupported : UnitCase<Unsupported, "UNSUPPORTED"> {};
  struct SteamUnavailable : UnitCase<SteamUnavailable, "STEAM_UNAVAILABLE"> {};
  struct SignedOut : UnitCase<SignedOut, "SIGNED_OUT"> {};
  struct ItemFailed {
    std::string id;
    std::int32_t result = 0;  // Steam's result code: 54 disk full, 9 and 15 removed or hidden
    bool operator==(const ItemFailed&) const = default;
  };
  struct Stalled : UnitCase<Stalled, "STALLED"> {};
  struct HelperFailed : UnitCase<HelperFailed, "HELPER_FAILED"> {};

  using Case =
      std::variant<Unsupported, SteamUnavailable, SignedOut, ItemFailed, Stalled, HelperFailed>;
  Case value;

  ModsJobProblem() = default;
  template <CaseOf<Case> C>
  ModsJobProblem(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}

  bool operator==(const ModsJobProblem&) const = default;
};

struct ModsJob {
  bool supported = false;  // the download helper can ask Steam itself
  bool running = false;
  std::vector<ModsJobItem> items;
  std::optional<ModsJobProblem> problem;
  bool steam_starting = false;

  bool operator==(const ModsJob&) const = default;
};

enum class ModCheckPhase : std::uint8_t { Checking, Done, Redownloading };

// What a check of a mod's files found. Tagged "kind".
struct ModFault {
  struct NoFolder : UnitCase<NoFolder, "NO_FOLDER"> {};
  struct NoAddons : UnitCase<NoAddons, "NO_ADDONS"> {};
  struct Unsigned {
    std::uint32_t count =
        0;  // archives without a signature file; a larger count is held at the maximum
    bool operator==(const Unsigned&) const = default;
  };
  struct Damaged {
    std::vector<std::string> names;
    bool operator==(const Damaged&) const = default;
  };
  struct Smaller {
    std::uint64_t missing = 0;  // bytes below what Steam recorded
    bool operator==(const Smaller&) const = default;
  };
  struct Unreadable : UnitCase<Unreadable, "UNREADABLE"> {};

  using Case = std::variant<NoFolder, NoAddons, Unsigned, Damaged, Smaller, Unreadable>;
  Case value;

  ModFault() = default;
  template <CaseOf<Case> C>
  ModFault(C&& c) : value(std::in_place_type<std::remove_cvref_t<C>>, std::forward<C>(c)) {}

  bool operator==(const ModFault&) const = default;
};

struct ModCheck {
  std::string id;  // Workshop item id of the mod checked
  ModCheckPhase phase = ModCheckPhase::Checking;
  std::vector<ModFault> faults;  // empty when the files are sound

  bool operator==(const ModCheck&) const = default;
};

// The log line of a finished request: "Steam has the mods asked for", or "asking Steam for mods
// ended: " and the problem's log form.
[[nodiscard]] std::string mods_request_end_log_line(const std::optional<ModsJobProblem>& problem);

// "mod {id} files: [faults] ({on_disk} bytes on disk, Steam recorded None|Some(n))".
[[nodiscard]] std::string mod_files_log_line(std::string_view id,
                                             const std::vector<ModFault>& faults,
                                             std::uint64_t on_disk,
                                             std::optional<std::uint64_t> recorded);

}  // namespace kovra::core
