/*
 * Ties the types of mods.h to their JSON and log names through one describe overload per type,
 * chosen by the json::Tag argument. Each overload builds its description on the first call, keeps
 * it in a function-local static and returns a reference to that same object afterwards. The return
 * types are deduced, so a description must be defined before it is used; parts therefore stand
 * above the types that hold them.
 */
#pragma once

// Declarations of the records and enums of mods.h (core/json/declare.h): include where they are
// read, written or printed in their log form.

#include "core/json/declare.h"
#include "core/snapshot/mods.h"

namespace kovra::core {

inline const auto& describe(json::Tag<ModsJobPhase>) {
  // Each value is paired with its text by hand, so renaming an enumerator in mods.h leaves the
  // text as it is.
  static const auto d = json::enumeration<ModsJobPhase>("a mods job phase",
                                                        {{ModsJobPhase::Subscribing, "SUBSCRIBING"},
                                                         {ModsJobPhase::Queued, "QUEUED"},
                                                         {ModsJobPhase::Downloading, "DOWNLOADING"},
                                                         {ModsJobPhase::Installing, "INSTALLING"},
                                                         {ModsJobPhase::Done, "DONE"},
                                                         {ModsJobPhase::Failed, "FAILED"}});
  return d;
}

inline const auto& describe(json::Tag<ModsJobItem>) {
  // The total is a required field: a size not known yet is given as 0, not left out.
  static const auto d =
      json::record<ModsJobItem>("ModsJobItem", json::required("id", &ModsJobItem::id),
                                json::required("phase", &ModsJobItem::phase),
                                json::required("downloaded", &ModsJobItem::downloaded),
                                json::required("total", &ModsJobItem::total));
  return d;
}

inline const auto& describe(json::Tag<ModsJobProblem::ItemFailed>) {
  // Only cases with data need a record here; the others carry their name in UnitCase in mods.h.
  static const auto d = json::record<ModsJobProblem::ItemFailed>(
      "ITEM_FAILED", json::required("id", &ModsJobProblem::ItemFailed::id),
      json::required("result", &ModsJobProblem::ItemFailed::result));
  return d;
}

inline const auto& describe(json::Tag<ModsJobProblem>) {
  // Described through the variant member itself, so the wrapper struct adds no level of its own.
  static const auto d = json::tagged("kind", &ModsJobProblem::value);
  return d;
}

inline const auto& describe(json::Tag<ModsJob>) {
  // The problem is the one optional field, in line with its std::optional member.
  static const auto d = json::record<ModsJob>(
      "ModsJob", json::required("supported", &ModsJob::supported),
      json::required("running", &ModsJob::running), json::required("items", &ModsJob::items),
      json::optional("problem", &ModsJob::problem),
      json::required("steam_starting", &ModsJob::steam_starting));
  return d;
}

inline const auto& describe(json::Tag<ModCheckPhase>) {
  // DONE is also a text of ModsJobPhase; the two stay apart because each enum has its own tag
  // type.
  static const auto d = json::enumeration<ModCheckPhase>(
      "a mod check phase", {{ModCheckPhase::Checking, "CHECKING"},
                            {ModCheckPhase::Done, "DONE"},
                            {ModCheckPhase::Redownloading, "REDOWNLOADING"}});
  return d;
}

inline const auto& describe(json::Tag<ModFault::Unsigned>) {
  static const auto d = json::record<ModFault::Unsigned>(
      "UNSIGNED", json::required("count", &ModFault::Unsigned::count));
  return d;
}

inline const auto& describe(json::Tag<ModFault::Damaged>) {
  static const auto d = json::record<ModFault::Damaged>(
      "DAMAGED", json::required("names", &ModFault::Damaged::names));
  return d;
}

inline const auto& describe(json::Tag<ModFault::Smaller>) {
  static const auto d = json::record<ModFault::Smaller>(
      "SMALLER", json::required("missing", &ModFault::Smaller::missing));
  return d;
}

inline const auto& describe(json::Tag<ModFault>) {
  // As with ModsJobProblem, the key "kind" tells the cases apart.
  static const auto d = json::tagged("kind", &ModFault::value);
  return d;
}

inline const auto& describe(json::Tag<ModCheck>) {
  // The faults are required, so a sound mod has an empty list and not a missing field.
  static const auto d = json::record<ModCheck>("ModCheck", json::required("id", &ModCheck::id),
                                               json::required("phase", &ModCheck::phase),
                                               json::required("faults", &ModCheck::faults));
  return d;
}

}  // namespace kovra::core
