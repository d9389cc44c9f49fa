#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "platform/net/a2s.h"
#include "tests/support/udp_game_server_fake.h"
#include "tests/support/wine.h"

namespace kovra::platform {
namespace {

using namespace std::chrono_literals;
using test::FakeMod;
using test::FakeServerInfo;
using test::GameServerScript;
using test::UdpGameServerFake;

constexpr std::string_view kInfoRequest{"\xFF\xFF\xFF\xFFTSource Engine Query\0", 25};

FakeServerInfo dayz_info() {
  FakeServerInfo info;
  info.keywords = "battleye,no3rd,etm4.000000,entm6.000000,14:35";
  return info;
}

std::string dayz_rules() {
  const std::string blob =
      test::mod_blob({{0xAABBCCDD, std::string("\xAF\x3B\x6A\x5A", 4), "CF"},
                      {0x01020304, std::string("\x00\x01\xFF\x00", 4), "Escaped \x01 name"}});
  return test::rules_payload(test::blob_rules(blob, 7));
}

const std::vector<ServerMod> kDayzMods{{"16711936", "Escaped \x01 name", 0x01020304},
                                       {"1516911535", "CF", 0xAABBCCDD}};

TEST(QueryServerInfo, PlainAnswer) {
  UdpGameServerFake server(GameServerScript{}.with_info(test::info_payload(dayz_info())));
  auto info = query_server_info("127.0.0.1", server.port());
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(info->name, "KOVRA Chernarus");
  EXPECT_EQ(info->players, 42);
  EXPECT_EQ(info->max_players, 60);
  EXPECT_EQ(info->version, "1.26.159040");
  EXPECT_EQ(info->world_time, (WorldTime{875, 40, 60}));
  EXPECT_EQ(server.requests(), std::vector<std::string>{std::string(kInfoRequest)});
}

TEST(QueryServerInfo, ChallengeIsAppendedToTheSecondRequest) {
  UdpGameServerFake server(GameServerScript{}.with_challenge("\x11\x22\x33\x44"));
  auto info = query_server_info("127.0.0.1", server.port());
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{std::string(kInfoRequest),
                                      std::string(kInfoRequest) + "\x11\x22\x33\x44"}));
}

TEST(QueryServerInfo, ChallengeOfFourBytesIsNotAChallenge) {
  UdpGameServerFake server([](std::string_view, std::size_t) {
    return std::vector<std::string>{
        "\xFF\xFF\xFF\xFF"
        "A\x01\x02\x03"};
  });
  auto info = query_server_info("127.0.0.1", server.port());
  ASSERT_FALSE(info);
  EXPECT_EQ(info.error().text, "bad A2S_INFO");
}

// The challenge is the four bytes after 'A'; anything a server sends after them is not part of it.
TEST(QueryServerInfo, OnlyFourChallengeBytesAreSentBack) {
  const std::string info = test::info_payload(dayz_info());
  UdpGameServerFake server([&](std::string_view request, std::size_t) {
    if (request.ends_with("\x11\x22\x33\x44"))
      return std::vector<std::string>{"\xFF\xFF\xFF\xFF" + info};
    return std::vector<std::string>{
        "\xFF\xFF\xFF\xFF"
        "A\x11\x22\x33\x44\x55\x66"};
  });
  auto answer = query_server_info("127.0.0.1", server.port());
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_EQ(server.requests(),
            (std::vector<std::string>{std::string(kInfoRequest),
                                      std::string(kInfoRequest) + "\x11\x22\x33\x44"}));
}

TEST(QueryServerInfo, SplitRepliesInAnyOrderWithDuplicates) {
  FakeServerInfo big = dayz_info();
  big.name = std::string(300, 'n');
  const std::string payload = test::info_payload(big);
  const std::size_t parts = (4 + payload.size() + 99) / 100;
  ASSERT_GE(parts, 4U);
  std::vector<std::size_t> reversed;
  for (std::size_t i = parts; i-- > 0;)
    reversed.push_back(i);
  std::vector<std::size_t> shuffled{1, 1, parts - 1};
  for (std::size_t i = parts - 1; i-- > 0;)
    shuffled.push_back(i);
  shuffled.push_back(0);
  for (const auto& order : {std::vector<std::size_t>{}, reversed, shuffled}) {
    UdpGameServerFake server(GameServerScript{}.with_info(payload).with_split(100, order));
    auto info = query_server_info("127.0.0.1", server.port());
    ASSERT_TRUE(info) << info.error().text;
    EXPECT_EQ(info->name, big.name);
    EXPECT_EQ(info->world_time, (WorldTime{875, 40, 60}));
  }
}

TEST(QueryServerInfo, ReplyOfAnotherTypeIsIgnoredAndTheRequestSentAgain) {
  UdpGameServerFake server([](std::string_view, std::size_t index) {
    if (index == 0)
      return std::vector<std::string>{
          "\xFF\xFF\xFF\xFF"
          "Enot info"};
    return std::vector<std::string>{"\xFF\xFF\xFF\xFF" + test::info_payload(FakeServerInfo{})};
  });
  auto info = query_server_info("127.0.0.1", server.port());
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(server.requests().size(), 2U);
}

TEST(QueryServerInfo, LostRequestIsSentAgain) {
  UdpGameServerFake server(GameServerScript{}.with_ignore_first(1));
  auto info = query_server_info("127.0.0.1", server.port());
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(server.requests().size(), 2U);
}

TEST(QueryServerInfo, OverIpv6) {
  UdpGameServerFake server(GameServerScript{}, true);
  auto info = query_server_info("::1", server.port());
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(info->map, "chernarusplus");
}

TEST(A2sInfo, SilentServerEndsAtTheDeadline) {
  UdpGameServerFake server(GameServerScript{}.with_silence());
  auto socket =
      resolve_and_connect_udp("127.0.0.1", server.port(), std::chrono::steady_clock::now() + 1s);
  ASSERT_TRUE(socket);
  auto info = a2s_info(*socket, std::chrono::steady_clock::now() + 200ms);
  ASSERT_FALSE(info);
  EXPECT_EQ(info.error().kind, ErrorKind::TimedOut);
  EXPECT_EQ(info.error().text, "A2S deadline");
  // The fake may read the datagram after the deadline has passed.
  EXPECT_TRUE(server.wait_for_requests(1));
  EXPECT_EQ(server.requests().size(), 1U);
}

TEST(A2sExchange, ShortSplitReplyFailsAtOnce) {
  UdpGameServerFake server([](std::string_view, std::size_t) {
    return std::vector<std::string>{
        std::string("\xFE\xFF\xFF\xFF"
                    "abcd\x00\x00\x00\x00",
                    12)};
  });
  auto socket =
      resolve_and_connect_udp("127.0.0.1", server.port(), std::chrono::steady_clock::now() + 1s);
  ASSERT_TRUE(socket);
  auto reply = a2s_exchange(*socket, kInfoRequest, "I", std::chrono::steady_clock::now() + 3s);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().text, "short split reply");
}

TEST(ProbeServer, AnswersAndClosedPorts) {
  UdpGameServerFake server(GameServerScript{});
  EXPECT_TRUE(probe_server("127.0.0.1", server.port()).answered);

  std::uint16_t closed = 0;
  {
    UdpGameServerFake gone(GameServerScript{});
    closed = gone.port();
  }
  EXPECT_FALSE(probe_server("127.0.0.1", closed).answered);
}

TEST(QueryServerInfo, ClosedPortReportsTheSystemError) {
  if (test::running_under_wine())
    GTEST_SKIP() << "Wine does not pass a closed port's answer to a connected UDP socket";
  std::uint16_t closed = 0;
  {
    UdpGameServerFake gone(GameServerScript{});
    closed = gone.port();
  }
  auto info = query_server_info("127.0.0.1", closed);
  ASSERT_FALSE(info);
  EXPECT_EQ(info.error().kind, ErrorKind::ConnectionRefused) << info.error().text;
}

TEST(ResolveAndConnectUdp, HostNameIsLookedUp) {
  UdpGameServerFake server(GameServerScript{});
  auto socket =
      resolve_and_connect_udp("localhost", server.port(), std::chrono::steady_clock::now() + 3s);
  ASSERT_TRUE(socket) << socket.error().text;
}

// A literal is used as it stands and never reaches the resolver; anything else is a host name.
TEST(AddressLiteral, OnlyWholeAddressTexts) {
  const struct {
    std::string_view host;
    bool literal;
  } cases[] = {
      {"127.0.0.1", true},
      {"::1", true},
      {"2001:db8::ffff:192.0.2.1", true},
      {"::ffff:127.0.0.1", true},
      {"127.000.0.1", false},
      {"127.0.0", false},
      {"[::1]", false},
      {"fe80::1%1", false},
      {" 127.0.0.1", false},
      {"server.example", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(address_literal(c.host, 2302).has_value(), c.literal) << c.host;
}

TEST(AddressLiteral, OneAddressInAnySpellingAndItsPort) {
  const auto bytes = [](std::string_view host, std::uint16_t port) {
    const auto address = address_literal(host, port);
    return address ? address->sockaddr_bytes : std::string();
  };
  EXPECT_EQ(bytes("::1", 2302), bytes("0:0:0:0:0:0:0:1", 2302));
  EXPECT_NE(bytes("127.0.0.1", 2302), bytes("127.0.0.1", 2303));
  EXPECT_NE(bytes("127.0.0.1", 2302), bytes("127.0.0.2", 2302));
  EXPECT_NE(bytes("127.0.0.1", 2302), bytes("::ffff:127.0.0.1", 2302));
  EXPECT_NE(bytes("127.0.0.1", 2302), "");
}

// A look-up that blocks until the test lets it go (or a long while passes), as a resolver that
// never answers does; it owns its state, since the query gives up on it and returns first.
struct HangingLookup {
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;

  void release() {
    const std::lock_guard lock(mutex);
    open = true;
    released.notify_all();
  }
};

TEST(ResolveAndConnectUdp, ResolverThatNeverAnswersEndsAtTheDeadline) {
  auto lookup = std::make_shared<HangingLookup>();
  const HostResolver hanging =
      [lookup](const std::string&,
               std::uint16_t) -> std::expected<std::optional<HostAddress>, PlatformError> {
    std::unique_lock lock(lookup->mutex);
    lookup->released.wait_for(lock, 30s, [&] { return lookup->open; });
    return address_literal("127.0.0.1", 1);
  };
  auto socket = resolve_and_connect_udp("server.example", 2302,
                                        std::chrono::steady_clock::now() + 50ms, hanging);
  lookup->release();
  ASSERT_FALSE(socket);
  EXPECT_EQ(socket.error().kind, ErrorKind::TimedOut);
  EXPECT_EQ(socket.error().text, "DNS deadline");
}

TEST(ResolveAndConnectUdp, WhatTheResolverAnswers) {
  UdpGameServerFake server(GameServerScript{});
  const auto lookup_error = PlatformError{ErrorKind::Uncategorized, 0,
                                          "failed to lookup address information: Name or "
                                          "service not known",
                                          "look up", "server.example"};
  struct Case {
    const char* name;
    std::expected<std::optional<HostAddress>, PlatformError> answer;
    std::optional<PlatformError> error;
  };
  const Case cases[] = {
      {"no address", std::optional<HostAddress>{}, PlatformError::other("host not resolved")},
      {"resolver error", std::unexpected(lookup_error), lookup_error},
      {"the server's address", address_literal("127.0.0.1", server.port()), std::nullopt},
  };
  for (const Case& c : cases) {
    auto asked_for = std::make_shared<std::pair<std::string, std::uint16_t>>();
    const HostResolver resolver = [answer = c.answer, asked_for](const std::string& host,
                                                                 std::uint16_t port) {
      *asked_for = {host, port};
      return answer;
    };
    // The look-up runs on a thread of its own, which a busy machine may start late: the deadline
    // is one no start reaches, since only the answers count here.
    auto socket = resolve_and_connect_udp("server.example", server.port(),
                                          std::chrono::steady_clock::now() + 1h, resolver);
    EXPECT_EQ(*asked_for, std::make_pair(std::string("server.example"), server.port())) << c.name;
    if (c.error) {
      ASSERT_FALSE(socket) << c.name;
      EXPECT_EQ(socket.error(), *c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(socket) << c.name << ": " << socket.error().text;
    auto info = a2s_info(*socket, std::chrono::steady_clock::now() + 3s);
    EXPECT_TRUE(info) << c.name;
  }
}

// The steps of a query as the server saw them: each request sent again after a try without an
// answer (800 ms) counts once, and a step that began again after its challenged request went
// unanswered counts once too. What is left must be the info request and then the rules request,
// each first without and then with the server's challenge.
std::vector<std::string> query_steps(std::vector<std::string> requests) {
  requests.erase(std::unique(requests.begin(), requests.end()), requests.end());
  std::vector<std::string> steps;
  for (auto& request : requests) {
    if (steps.size() >= 2 && steps[steps.size() - 2] == request) {
      // Back to this step's first request: the challenged one after it went unanswered.
      steps.pop_back();
      continue;
    }
    steps.push_back(std::move(request));
  }
  return steps;
}

TEST(QueryServerRules, RequestsSentAgainAreTheSameStepsAgain) {
  const std::vector<std::string> steps = {"I", "Ic", "V", "Vc"};
  EXPECT_EQ(query_steps({"I", "Ic", "V", "Vc"}), steps);
  EXPECT_EQ(query_steps({"I", "I", "Ic", "V", "V", "V", "Vc", "Vc"}), steps);
  EXPECT_EQ(query_steps({"I", "Ic", "I", "Ic", "V", "Vc", "V", "Vc"}), steps);
  EXPECT_EQ(query_steps({"I", "V", "Vc"}), (std::vector<std::string>{"I", "V", "Vc"}));
  EXPECT_EQ(query_steps({"I", "Ic", "Vc", "V"}), (std::vector<std::string>{"I", "Ic", "Vc", "V"}));
}

// Also when the machine is slow enough for a request to be sent again, which the query's rules
// allow (the server here leaves the first requests unanswered, as a slow reply would).
TEST(QueryServerRules, InfoThenModListUnderChallenge) {
  const std::string info(kInfoRequest);
  const std::vector<std::string> steps = {info, info + "\x0A\x0B\x0C\x0D",
                                          "\xFF\xFF\xFF\xFFV\xFF\xFF\xFF\xFF",
                                          "\xFF\xFF\xFF\xFFV\x0A\x0B\x0C\x0D"};
  for (const std::size_t dropped : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(dropped);
    UdpGameServerFake server(GameServerScript{}
                                 .with_info(test::info_payload(dayz_info()))
                                 .with_rules(dayz_rules())
                                 .with_challenge("\x0A\x0B\x0C\x0D")
                                 .with_ignore_first(dropped));
    auto list = query_server_rules("127.0.0.1", server.port());
    ASSERT_TRUE(list) << list.error().text;
    EXPECT_EQ(list->info.world_time, (WorldTime{875, 40, 60}));
    EXPECT_EQ(list->mods, kDayzMods);
    EXPECT_FALSE(list->incomplete);

    const auto requests = server.requests();
    EXPECT_GE(requests.size(), 4U + dropped);
    EXPECT_EQ(query_steps(requests), steps);
  }
}

TEST(QueryServerRules, SplitRulesReply) {
  UdpGameServerFake server(GameServerScript{}.with_rules(dayz_rules()).with_split(30));
  auto list = query_server_rules("127.0.0.1", server.port());
  ASSERT_TRUE(list) << list.error().text;
  EXPECT_EQ(list->mods, kDayzMods);
}

// A hundred mods with long names among a few hundred rules, and the most mods a blob can count
// with their signature keys: real lists stay well inside what a reply may hold.
TEST(QueryServerRules, LargeRealListsAreRead) {
  for (const std::size_t count : {std::size_t{100}, std::size_t{255}}) {
    std::vector<FakeMod> mods;
    for (std::size_t i = 0; i < count; ++i) {
      const auto id = 1559212036u + static_cast<std::uint32_t>(i);
      std::string id_bytes;
      for (int b = 0; b < 8; ++b)
        id_bytes.push_back(static_cast<char>((std::uint64_t{id} >> (8 * b)) & 0xFF));
      mods.push_back({id * 7, id_bytes, fmt::format("@Community Framework Extended {:03}", i)});
    }
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < 60; ++i)
      keys.push_back(fmt::format("mod_author_key_{}", i));
    auto rules = test::blob_rules(
        test::mod_blob(mods, false, 0b10) + test::blob_signatures(keys, "KOVRA hardcore"), 124);
    for (std::size_t i = rules.size(); i < 300; ++i)
      rules.emplace_back(fmt::format("rule{}", i), "value");
    UdpGameServerFake server(GameServerScript{}
                                 .with_rules(test::rules_payload(rules))
                                 .with_split(1248)
                                 .with_challenge("\x0A\x0B\x0C\x0D"));
    auto list = query_server_rules("127.0.0.1", server.port());
    ASSERT_TRUE(list) << count << ": " << list.error().text;
    ASSERT_EQ(list->mods.size(), count);
    EXPECT_EQ(list->mods.back().id, "1559212036");
  }
}

// A hostile server's reply of 65,535 rules cut into 255 parts is refused at its first part, not
// joined and read: the query ends at once with the server asked once for its rules.
TEST(QueryServerRules, ReplyBeyondWhatOneMayHoldIsRefused) {
  auto rules = test::blob_rules(test::mod_blob({{1, "\x05", "CF"}}));
  rules.resize(65535, {"pad", ""});
  const std::string payload = test::rules_payload(rules);
  UdpGameServerFake server(
      GameServerScript{}.with_rules(payload).with_split((payload.size() + 4) / 255 + 1));
  auto list = query_server_rules("127.0.0.1", server.port());
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().text, "oversized split reply");
  EXPECT_EQ(list.error().kind, ErrorKind::Other);
  EXPECT_EQ(server.requests().size(), 2U) << "info, then rules once";
}

// More rules than a reply may declare, in one datagram that is small enough to arrive whole.
TEST(QueryServerRules, ReplyOfTooManyRulesIsRefused) {
  auto rules = test::blob_rules(test::mod_blob({{1, "\x05", "CF"}}));
  rules.resize(5000, {"p", ""});
  UdpGameServerFake server(GameServerScript{}.with_rules(test::rules_payload(rules)));
  auto list = query_server_rules("127.0.0.1", server.port());
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().text, "bad A2S_RULES");
}

TEST(QueryServerRules, RulesWithoutModListAreRefused) {
  UdpGameServerFake server(
      GameServerScript{}.with_rules(test::rules_payload({{"dedicated", "1"}})));
  auto list = query_server_rules("127.0.0.1", server.port());
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().text, "bad A2S_RULES");
}

}  // namespace
}  // namespace kovra::platform
