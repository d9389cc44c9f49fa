/*
 * Pins down how mod_state turns one mod's version texts, flags and times into a single ModState.
 * Each table row starts from an installed mod with manifest "M" and changes just the inputs it is
 * about, then compares the answer with the wanted state. Where a passport manifest is set it is
 * compared first, and the workshop manifest and its publication time explain a difference. Without
 * a passport, Steam's own manifests decide.
 */
#include "core/steam/mod_state.h"

#include <gtest/gtest.h>

namespace kovra::core {
namespace {

constexpr std::uint64_t kModStateNow = 1'700'000'000;
constexpr std::uint64_t kGrace = 60 * 60;

ModStateInputs installed(const char* m) {
  ModStateInputs in;
  in.installed = true;
  in.manifest = m;
  in.now = kModStateNow;
  in.grace_secs = kGrace;
  return in;
}

// Takes the inputs by value, so a change lands in a copy and base and its variants stay usable for
// later rows.
template <class F>
ModStateInputs with(ModStateInputs in, F&& change) {
  change(in);
  return in;
}

TEST(ModState, Table) {
  using S = ModState;
  const auto base = installed("M");
  const auto passport_other = with(base, [](auto& m) { m.passport_manifest = "S"; });
  // The player has what the workshop offers ("M") while the server wants "S", so the publication
  // time and the grace period decide between ServerUpdating and ServerRejected.
  const auto workshop_has_mine = with(passport_other, [](auto& m) { m.workshop_manifest = "M"; });
  struct Row {
    const char* name;
    ModStateInputs in;
    ModState want;
  };
  const Row rows[] = {
      {"downloading wins over everything",
       with(base,
            [](auto& m) {
              m.downloading = true;
              m.installed = false;
              m.manifest.reset();
            }),
       S::Downloading},
      {"not installed", with(base, [](auto& m) { m.installed = false; }), S::Missing},
      {"installed without manifest",
       with(base,
            [](auto& m) {
              m.manifest.reset();
              m.passport_manifest = "M";
            }),
       S::Unknown},
      {"installed without manifest while downloading",
       with(base,
            [](auto& m) {
              m.manifest.reset();
              m.downloading = true;
            }),
       S::Downloading},
      {"passport matches, workshop differs",
       with(base,
            [](auto& m) {
              m.passport_manifest = "M";
              m.workshop_manifest = "W";
            }),
       S::Ready},
      {"passport differs, no workshop details", passport_other, S::Mismatch},
      {"workshop offers the passport's version",
       with(passport_other, [](auto& m) { m.workshop_manifest = "S"; }), S::UpdatePending},
      {"published 61 min ago, grace 60 min",
       with(workshop_has_mine, [](auto& m) { m.workshop_updated = kModStateNow - 61 * 60; }),
       S::ServerRejected},
      {"published exactly at the grace end",
       with(workshop_has_mine, [](auto& m) { m.workshop_updated = kModStateNow - 60 * 60; }),
       S::ServerUpdating},
      {"published 59 min ago",
       with(workshop_has_mine, [](auto& m) { m.workshop_updated = kModStateNow - 59 * 60; }),
       S::ServerUpdating},
      {"no publication time", workshop_has_mine, S::ServerUpdating},
      {"grace sum saturates",
       with(workshop_has_mine,
            [](auto& m) {
              // A wrapping sum 10 + UINT64_MAX would be 9, long before now, and give
              // ServerRejected. Saturated, it equals now, which still counts as within the grace.
              m.workshop_updated = 10;
              m.grace_secs = UINT64_MAX;
              m.now = UINT64_MAX;
            }),
       S::ServerUpdating},
      {"workshop has a third version",
       with(passport_other,
            [](auto& m) {
              // The workshop version is neither the player's nor the server's. Publication at 0 is
              // far past the grace, yet the answer stays ServerUpdating.
              m.workshop_manifest = "W";
              m.workshop_updated = 0;
            }),
       S::ServerUpdating},
      {"no passport, steam knows a newer version",
       with(base,
            [](auto& m) {
              // A newer latest_manifest wins even though the workshop manifest matches the
              // installed one.
              m.latest_manifest = "L";
              m.workshop_manifest = "M";
            }),
       S::UpdatePending},
      {"no passport, steam's latest is mine",
       with(base,
            [](auto& m) {
              m.latest_manifest = "M";
              m.workshop_manifest = "M";
            }),
       S::Ready},
      {"no passport, no workshop details", base, S::Ready},
      {"no passport, workshop newer", with(base, [](auto& m) { m.workshop_manifest = "W"; }),
       S::UpdatePending},
      {"texts compare exactly",
       with(base,
            [](auto& m) {
              // Ignoring case would make "m" match "M" and turn this row into Ready.
              m.passport_manifest = "m";
              m.workshop_manifest = "M ";
            }),
       S::ServerUpdating},
  };
  for (const auto& row : rows)
    EXPECT_EQ(mod_state(row.in), row.want) << row.name;
}

}  // namespace
}  // namespace kovra::core
