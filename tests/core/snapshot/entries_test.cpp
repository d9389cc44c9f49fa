/*
 * Fixes the JSON written for the launcher and server entries, down to defaults, nulls and the
 * order of keys. It also guards 8-bit counts against being printed as characters, in JSON and in
 * the log, and checks how server_address joins a host and a port.
 */
#include "core/snapshot/entries.h"

#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/snapshot/entries_json.h"
#include "tests/core/snapshot/form_table.h"

namespace kovra::core::testing {
namespace {

// Past and Failed are both outcomes in this enum; a launcher without any outcome writes vpn_bypass
// as null, as the next test shows.
TEST(EntryRecords, VpnBypassTable) {
  check_json_table<VpnBypass>({
      {VpnBypass::Past, R"("PAST")", "", "Past"},
      {VpnBypass::NotNeeded, R"("NOT_NEEDED")", "", "NotNeeded"},
      {VpnBypass::Blocked, R"("BLOCKED")", "", "Blocked"},
      {VpnBypass::NoDirectPath, R"("NO_DIRECT_PATH")", "", "NoDirectPath"},
      {VpnBypass::Declined, R"("DECLINED")", "", "Declined"},
      {VpnBypass::Failed, R"("FAILED")", "", "Failed"},
  });
}

TEST(EntryRecords, LauncherBeforeItsFirstCheck) {
  // Only the version is set, so the expected text pins the default of every other field. Two flags
  // start as true, diagnostics and vpn_bypass_supported; the other flags start as false and the
  // optionals as null.
  LauncherState launcher;
  launcher.version = "1.3.0";
  EXPECT_EQ(
      json::to_compact(launcher),
      R"({"version":"1.3.0","diagnostics":true,"self_update":false,"update":null,"checked":false,)"
      R"("check_failed":false,"checking":false,"checked_at":null,"installing":false,"install_failed":false,)"
      R"("required":null,"ru_relay_available":false,"battleye_relay_supported":false,)"
      R"("battleye_relay_active":false,"battleye_relay_managed":false,"vpn_bypass_supported":true,)"
      R"("vpn_bypass":null,"log_elsewhere":null,"log_lost":false})");
}

// The checked flag separates two cases that both have live as null: a server not yet asked and one
// that was asked but gave no answer. Each entry is copied from the one before, so one field
// changes at a time.
TEST(EntryRecords, ServerEntryLiveStates) {
  ServerEntry never{"eu-1", "EU 1", "203.0.113.7:2302", std::nullopt, false, true};
  EXPECT_EQ(
      json::to_compact(never),
      R"({"id":"eu-1","name":"EU 1","address":"203.0.113.7:2302","live":null,"checked":false,)"
      R"("has_passport":true})");
  ServerEntry silent = never;
  silent.checked = true;
  EXPECT_EQ(json::to_compact(silent),
            R"({"id":"eu-1","name":"EU 1","address":"203.0.113.7:2302","live":null,"checked":true,)"
            R"("has_passport":true})");
  ServerEntry answered = silent;
  // An empty version stays "" and does not turn into null. The minute 1439 is the last of a day,
  // 24 * 60 - 1.
  answered.live = A2sInfo{"EU 1", "enoch", 12, 60, 41, "", WorldTime{1439, 45, 640}};
  EXPECT_EQ(
      json::to_compact(answered),
      R"({"id":"eu-1","name":"EU 1","address":"203.0.113.7:2302","live":{"name":"EU 1","map":"enoch",)"
      R"("players":12,"max_players":60,"ping_ms":41,"version":"",)"
      R"("world_time":{"minute":1439,"day_speed_x10":45,"night_speed_x10":640}},"checked":true,)"
      R"("has_passport":true})");
}

TEST(EntryRecords, SmallNumbersStayNumbers) {
  // 8-bit counts must never come out as characters, in JSON or in the log form.
  const A2sInfo info{"x", "y", 65, 255, 0, "v", std::nullopt};
  // 65 is the code of the letter A, so a count handled as a character would show up as A; 255 is
  // the largest 8-bit value.
  const std::string compact = json::to_compact(info);
  EXPECT_NE(compact.find(R"("players":65,"max_players":255)"), std::string::npos) << compact;
  EXPECT_EQ(
      log_form(info),
      R"(A2sInfo { name: "x", map: "y", players: 65, max_players: 255, ping_ms: 0, version: "v", world_time: None })");
}

// A host with colons, an IPv6 address, gets square brackets so that the port's colon stays
// distinct: ::1 with 65535 gives [::1]:65535. Names and IPv4 addresses are joined as they are.
TEST(EntryRecords, ServerAddress) {
  struct Row {
    const char* host;
    std::uint16_t port;
    const char* address;
  };
  const Row rows[] = {
      {"203.0.113.7", 2302, "203.0.113.7:2302"},
      {"eu.kovra.example", 2402, "eu.kovra.example:2402"},
      {"2001:db8::1", 2302, "[2001:db8::1]:2302"},
      {"::1", 65535, "[::1]:65535"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(server_address(row.host, row.port), row.address);
}

}  // namespace
}  // namespace kovra::core::testing
