/*
 * Checks a record that maps destination addresses to hops through its three uses: writing and
 * reading it as JSON, updating it after a route change, and matching it against a view of the
 * system's routes. note_route_change edits the record in place from a change and its outcome, and
 * own_route_in_view later gives back a hop only when destination and hop both agree with the
 * record. The constants at the top are shared between these tests, so changing one can alter
 * several expectations at once.
 */
#include "core/network/vpn_route_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ipv4.h"

namespace kovra::core {
namespace {

using test::ip;

const Ipv4Address kRouteServer = ip("198.51.100.20");
const Ipv4Address kRelay = ip("203.0.113.80");
const Hop kViaRouter{12, ip("192.168.1.1")};
const Hop kOnLink{12, ip("0.0.0.0")};
const Hop kViaWifi{9, ip("10.1.1.1")};

TEST(RouteRecord, RoundTripsWithOnLinkAsNullGateway) {
  const RouteRecord record = {{kRouteServer, kViaRouter}, {kRelay, kOnLink}};
  const std::string text = serialize_route_record(record);
  EXPECT_EQ(text,
            "{\n  \"routes\": [\n    {\n      \"to\": \"198.51.100.20\",\n      \"if_index\": 12,\n"
            "      \"gateway\": \"192.168.1.1\"\n    },\n    {\n      \"to\": \"203.0.113.80\",\n"
            "      \"if_index\": 12,\n      \"gateway\": null\n    }\n  ]\n}");
  const auto read = route_record_from_bytes(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, record);
}

TEST(RouteRecord, FilesThatDoNotRead) {
  // The reader is strict about entries: a missing if_index, a host name in place of an address,
  // text after an address or a negative index makes the read fail.
  for (const char* bytes : {
           "",
           "null",
           R"({"routes": [{"to": "198.51.100.20"}]})",
           R"({"routes": [{"to": "example.org", "if_index": 1}]})",
           R"({"routes": [{"to": "1.2.3.4 & calc", "if_index": 1}]})",
           R"({"routes": [{"to": "1.2.3.4", "if_index": 1, "gateway": "1.2.3.4\" x"}]})",
           R"({"routes": [{"to": "1.2.3.4", "if_index": -1}]})",
       }) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(route_record_from_bytes(bytes));
  }
  // A missing routes key is a valid empty record, unlike empty input or a bare null, which are
  // errors.
  const auto empty = route_record_from_bytes("{}");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(RouteRecord, EachChangeAndOutcomeKeepsTheRecordTrue) {
  const RouteChange add = RouteChange::Add{kRouteServer, kViaRouter};
  // Replace takes the old hop first and the new one second, so success leaves the destination via
  // 192.168.1.1.
  const RouteChange replace = RouteChange::Replace{kRouteServer, kViaWifi, kViaRouter};
  const RouteChange del = RouteChange::Delete{kRouteServer, kViaRouter};
  const AdminOutcome done = AdminOutcome::Done{};
  const AdminOutcome nothing = AdminOutcome::Nothing{};
  const AdminOutcome declined = AdminOutcome::Declined{};
  const AdminOutcome no_game = AdminOutcome::NoGame{};
  const AdminOutcome failed = AdminOutcome::Failed{"netsh.exe exit code 1"};
  const AdminOutcome unfinished = AdminOutcome::Unfinished{"netsh.exe timed out"};
  struct Row {
    const char* name;
    RouteRecord before;
    RouteChange change;
    AdminOutcome outcome;
    RouteRecord after;
  };
  const RouteRecord none;
  const RouteRecord old_hop = {{kRouteServer, kViaWifi}};
  const RouteRecord new_hop = {{kRouteServer, kViaRouter}};
  const RouteRecord relay_too = {{kRelay, kOnLink}, {kRouteServer, kViaRouter}};
  // An unfinished change may or may not have taken effect, so the record leans towards the route
  // being there: an add is recorded, a replace moves to the new hop and a delete keeps its entry.
  // For add and delete, Nothing has the same effect as Done.
  const std::vector<Row> rows = {
      {"add done", none, add, done, new_hop},
      {"add nothing", none, add, nothing, new_hop},
      {"add unfinished: may be in place", none, add, unfinished, new_hop},
      {"add declined", none, add, declined, none},
      {"add failed", none, add, failed, none},
      {"add no game", none, add, no_game, none},
      {"add twice records once", new_hop, add, done, new_hop},
      {"replace done", old_hop, replace, done, new_hop},
      {"replace unfinished", old_hop, replace, unfinished, new_hop},
      {"replace failed keeps the old", old_hop, replace, failed, old_hop},
      {"replace declined keeps the old", old_hop, replace, declined, old_hop},
      {"delete done", relay_too, del, done, {{kRelay, kOnLink}}},
      {"delete nothing", new_hop, del, nothing, none},
      {"delete unfinished: may still be there", new_hop, del, unfinished, new_hop},
      {"delete declined", new_hop, del, declined, new_hop},
      {"delete failed", new_hop, del, failed, new_hop},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RouteRecord record = row.before;
    const bool changed = note_route_change(record, row.change, row.outcome);
    EXPECT_EQ(record, row.after);
    // The return value tells whether the record's content differs, not whether the operation
    // succeeded: adding a hop that is already recorded ends in Done but must return false.
    EXPECT_EQ(changed, row.before != row.after);
  }
}

TEST(RouteRecord, OwnRouteIsTheFirstDirectHostRouteOnlyWhenRecorded) {
  RouteView view;
  // The true flag marks interface 30 as the tunnel, so its row is passed over although it is
  // listed first.
  view.interfaces = {{12, false}, {9, false}, {30, true}};
  view.routes = {RouteRow{kRouteServer, 32, 30, ip("0.0.0.0"), 1},
                 RouteRow{kRouteServer, 32, 9, kViaWifi.gateway, 5},
                 RouteRow{kRouteServer, 32, 12, kViaRouter.gateway, 5}};
  // The tunnel's host route is no route past the VPN; the Wi-Fi one comes first.
  EXPECT_EQ(own_route_in_view({{kRouteServer, kViaWifi}}, view, kRouteServer), kViaWifi);
  // The recorded hop on interface 12 is in the view, but the first direct row uses interface 9, so
  // the answer is empty and the later matching row does not count.
  EXPECT_EQ(own_route_in_view({{kRouteServer, kViaRouter}}, view, kRouteServer), std::nullopt);
  // Here the hop matches but is recorded for the relay, and an entry speaks for its own
  // destination only.
  EXPECT_EQ(own_route_in_view({{kRelay, kViaWifi}}, view, kRouteServer), std::nullopt);
  EXPECT_EQ(own_route_in_view({}, view, kRouteServer), std::nullopt);
}

}  // namespace
}  // namespace kovra::core
