#include "core/steam/mod_state.h"

#include <limits>

namespace kovra::core {
namespace {

using In = ModStateInputs;

bool same(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return a && b && *a == *b;
}

// The Workshop's version (which the player has) has been out longer than the grace window.
bool grace_over(const In& m) {
  if (!m.workshop_updated)
    return false;
  const std::uint64_t t = *m.workshop_updated;
  const std::uint64_t end = m.grace_secs > std::numeric_limits<std::uint64_t>::max() - t
                                ? std::numeric_limits<std::uint64_t>::max()
                                : t + m.grace_secs;
  return m.now > end;
}

struct Row {
  bool (*holds)(const In&);
  ModState state;
};

// The first row that holds decides. A passport that asks for a version neither the local copy nor
// the Workshop has means the server is updating; once the Workshop's version has been out past the
// grace window and the passport still names another one, the server refused that update.
constexpr Row kRows[] = {
    {[](const In& m) { return m.downloading; }, ModState::Downloading},
    {[](const In& m) { return !m.installed; }, ModState::Missing},
    {[](const In& m) { return !m.manifest; }, ModState::Unknown},
    {[](const In& m) { return same(m.passport_manifest, m.manifest); }, ModState::Ready},
    {[](const In& m) { return m.passport_manifest && !m.workshop_manifest; }, ModState::Mismatch},
    {[](const In& m) { return same(m.passport_manifest, m.workshop_manifest); },
     ModState::UpdatePending},
    {[](const In& m) {
       return m.passport_manifest && same(m.workshop_manifest, m.manifest) && grace_over(m);
     },
     ModState::ServerRejected},
    {[](const In& m) { return m.passport_manifest.has_value(); }, ModState::ServerUpdating},
    {[](const In& m) { return m.latest_manifest && *m.latest_manifest != *m.manifest; },
     ModState::UpdatePending},
    {[](const In& m) { return !m.workshop_manifest || *m.workshop_manifest == *m.manifest; },
     ModState::Ready},
    {[](const In&) { return true; }, ModState::UpdatePending},
};

}  // namespace

ModState mod_state(const ModStateInputs& in) {
  for (const auto& row : kRows) {
    if (row.holds(in))
      return row.state;
  }
  return ModState::UpdatePending;  // not reached: the last row always holds
}

}  // namespace kovra::core
