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

#include "core/json/json.h"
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

inline const auto& describe(json::Tag<ModsJobPhase>) {
  static const auto d = json::enumeration<ModsJobPhase>("a mods job phase",
                                                        {{ModsJobPhase::Subscribing, "SUBSCRIBING"},
                                                         {ModsJobPhase::Queued, "QUEUED"},
                                                         {ModsJobPhase::Downloading, "DOWNLOADING"},
                                                         {ModsJobPhase::Installing, "INSTALLING"},
                                                         {ModsJobPhase::Done, "DONE"},
                                                         {ModsJobPhase::Failed, "FAILED"}});
  return d;
}

// One Workshop item of a request.
struct ModsJobItem {
  std::string id;
  ModsJobPhase phase = ModsJobPhase::Subscribing;
  std::uint64_t downloaded = 0;
  std::uint64_t total = 0;  // 0 while Steam has not said

  bool operator==(const ModsJobItem&) const = default;
};

inline const auto& describe(json::Tag<ModsJobItem>) {
  static const auto d =
      json::record<ModsJobItem>("ModsJobItem", json::required("id", &ModsJobItem::id),
                                json::required("phase", &ModsJobItem::phase),
                                json::required("downloaded", &ModsJobItem::downloaded),
                                json::required("total", &ModsJobItem::total));
  return d;
}

// Why the last request stopped or cannot start. Tagged "kind".
struct ModsJobProblem {
  struct Unsupported : UnitCase<Unsupported, "UNSUPPORTED"> {};
  struct SteamUnavailable : UnitCase<SteamUnavailable, "STEAM_UNAVAILABLE"> {};
  struct SignedOut : UnitCase<SignedOut, "SIGNED_OUT"> {};
  struct ItemFailed {
    std::string id;
    std::int32_t result = 0;  // Steam's result code: 54 disk full, 9 and 15 removed or hidden
    bool operator==(const ItemFailed&) const = default;
    friend const auto& describe(json::Tag<ItemFailed>) {
      static const auto d =
          json::record<ItemFailed>("ITEM_FAILED", json::required("id", &ItemFailed::id),
                                   json::required("result", &ItemFailed::result));
      return d;
    }
  };
  struct Stalled : UnitCase<Stalled, "STALLED"> {};
  struct HelperFailed : UnitCase<HelperFailed, "HELPER_FAILED"> {};

  using Case =
      std::variant<Unsupported, SteamUnavailable, SignedOut, ItemFailed, Stalled, HelperFailed>;
  Case value;

  ModsJobProblem() = default;
  template <CaseOf<Case> C>
  ModsJobProblem(C&& c) : value(std::forward<C>(c)) {}

  bool operator==(const ModsJobProblem&) const = default;
  friend const auto& describe(json::Tag<ModsJobProblem>) {
    static const auto d = json::tagged("kind", &ModsJobProblem::value);
    return d;
  }
};

struct ModsJob {
  bool supported = false;  // the download helper can ask Steam itself
  bool running = false;
  std::vector<ModsJobItem> items;
  std::optional<ModsJobProblem> problem;
  bool steam_starting = false;

  bool operator==(const ModsJob&) const = default;
};

inline const auto& describe(json::Tag<ModsJob>) {
  static const auto d = json::record<ModsJob>(
      "ModsJob", json::required("supported", &ModsJob::supported),
      json::required("running", &ModsJob::running), json::required("items", &ModsJob::items),
      json::optional("problem", &ModsJob::problem),
      json::required("steam_starting", &ModsJob::steam_starting));
  return d;
}

enum class ModCheckPhase : std::uint8_t { Checking, Done, Redownloading };

inline const auto& describe(json::Tag<ModCheckPhase>) {
  static const auto d = json::enumeration<ModCheckPhase>(
      "a mod check phase", {{ModCheckPhase::Checking, "CHECKING"},
                            {ModCheckPhase::Done, "DONE"},
                            {ModCheckPhase::Redownloading, "REDOWNLOADING"}});
  return d;
}

// What a check of a mod's files found. Tagged "kind".
struct ModFault {
  struct NoFolder : UnitCase<NoFolder, "NO_FOLDER"> {};
  struct NoAddons : UnitCase<NoAddons, "NO_ADDONS"> {};
  struct Unsigned {
    std::uint32_t count =
        0;  // archives without a signature file; a larger count is held at the maximum
    bool operator==(const Unsigned&) const = default;
    friend const auto& describe(json::Tag<Unsigned>) {
      static const auto d =
          json::record<Unsigned>("UNSIGNED", json::required("count", &Unsigned::count));
      return d;
    }
  };
  struct Damaged {
    std::vector<std::string> names;
    bool operator==(const Damaged&) const = default;
    friend const auto& describe(json::Tag<Damaged>) {
      static const auto d =
          json::record<Damaged>("DAMAGED", json::required("names", &Damaged::names));
      return d;
    }
  };
  struct Smaller {
    std::uint64_t missing = 0;  // bytes below what Steam recorded
    bool operator==(const Smaller&) const = default;
    friend const auto& describe(json::Tag<Smaller>) {
      static const auto d =
          json::record<Smaller>("SMALLER", json::required("missing", &Smaller::missing));
      return d;
    }
  };
  struct Unreadable : UnitCase<Unreadable, "UNREADABLE"> {};

  using Case = std::variant<NoFolder, NoAddons, Unsigned, Damaged, Smaller, Unreadable>;
  Case value;

  ModFault() = default;
  template <CaseOf<Case> C>
  ModFault(C&& c) : value(std::forward<C>(c)) {}

  bool operator==(const ModFault&) const = default;
  friend const auto& describe(json::Tag<ModFault>) {
    static const auto d = json::tagged("kind", &ModFault::value);
    return d;
  }
};

struct ModCheck {
  std::string id;  // Workshop item id of the mod checked
  ModCheckPhase phase = ModCheckPhase::Checking;
  std::vector<ModFault> faults;  // empty when the files are sound

  bool operator==(const ModCheck&) const = default;
};

inline const auto& describe(json::Tag<ModCheck>) {
  static const auto d = json::record<ModCheck>("ModCheck", json::required("id", &ModCheck::id),
                                               json::required("phase", &ModCheck::phase),
                                               json::required("faults", &ModCheck::faults));
  return d;
}

// The log line of a finished request: "Steam has the mods asked for", or "asking Steam for mods
// ended: " and the problem's log form.
[[nodiscard]] std::string mods_request_end_log_line(const std::optional<ModsJobProblem>& problem);

// "mod {id} files: [faults] ({on_disk} bytes on disk, Steam recorded None|Some(n))".
[[nodiscard]] std::string mod_files_log_line(std::string_view id,
                                             const std::vector<ModFault>& faults,
                                             std::uint64_t on_disk,
                                             std::optional<std::uint64_t> recorded);

}  // namespace kovra::core
