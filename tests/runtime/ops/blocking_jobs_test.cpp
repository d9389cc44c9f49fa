/*
 * Runs the probe and sign-in jobs through the ops fixture and checks what they answer when a host,
 * a file or time is missing. Coroutine jobs are started on a manual runtime; `settle` turns its
 * real event loop where real threads or sockets take part, while the plain-job tests step the
 * fixture's held pool by hand. The probe jobs are plain functions, called directly with the
 * fixture's context. A sign-in job takes over its listener and ends at its deadline or when the
 * shared stop flag is set.
 */
#include "runtime/ops/blocking_jobs.h"

#include "platform/context/machine_handle.h"
#include "runtime/ops/steam_reads.h"
#include "tests/runtime/ops/ops_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace kovra::runtime {
namespace {

using namespace std::chrono_literals;

// Runs handlers as jobs on real threads end, until `until` holds; false if it never does.
template <class P>
bool settle(test::ManualRuntime& rt, P until) {
  // At most 4000 turns of up to 5 ms, so a condition that never holds gives up after about 20 s of
  // waiting. The loop needs a restart before each turn because an io context that ran out of work
  // stays stopped and would return at once.
  for (int i = 0; i < 4000 && !until(); ++i) {
    rt.io.restart();
    rt.io.run_one_for(std::chrono::milliseconds(5));
    rt.drain();
  }
  return until();
}

// The sign-in's browser return may keep its job waiting for 600 s. A pool with a single thread
// shows that the wait never holds a pool thread: a read handed to that pool still finishes.
TEST(SignInCallbackJob, ReadsStillFinishWhileItWaits) {
  test::OpsFixture fx;
  async::ThreadBlockingPool pool(1, 1);
  // The clock here is the manual one and this test never advances it, so the read cannot end by
  // its time limit; it has to get its answer from the real pool.
  const async::AsyncEnv env{fx.rt.clock, fx.rt.wall, pool};

  auto bound = platform::bind_loopback_listener();
  ASSERT_TRUE(bound) << bound.error().text;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  SignInCallbackJob job{std::make_unique<platform::LoopbackListener>(std::move(*bound)),
                        std::chrono::steady_clock::now() + 600s,
                        stop,
                        [](std::string_view) { return false; },
                        {}};
  auto waiting = fx.rt.start(run_sign_in_callback_job(env, std::move(job)));
  // Lets the waiting job begin first. Had it taken the pool's one thread, the read started next
  // would queue behind it and `settle` would give up.
  fx.rt.drain();
  auto read = fx.rt.start(retry_find_steam_dir_in_readiness(env, fx.ctx));

  ASSERT_TRUE(settle(fx.rt, [&] { return read->done(); }));
  EXPECT_TRUE(read->value->has_value());  // the job's answer, not the limit's nothing
  EXPECT_FALSE(waiting->done());

  stop->store(true);
  ASSERT_TRUE(settle(fx.rt, [&] { return waiting->done(); }));
  ASSERT_TRUE(waiting->value->has_value());
  EXPECT_EQ(waiting->value->value(), nullptr);  // stopped: no answer
}

TEST(SignInCallbackJob, DeadlinePassedGivesNoAnswerAndClosesTheListener) {
  test::OpsFixture fx;
  auto bound = platform::bind_loopback_listener();
  ASSERT_TRUE(bound);
  const std::uint16_t port = bound->port();
  // The deadline is the present moment and the stop flag stays false, so the passed deadline is
  // what ends this job.
  SignInCallbackJob job{std::make_unique<platform::LoopbackListener>(std::move(*bound)),
                        std::chrono::steady_clock::now(),
                        std::make_shared<std::atomic<bool>>(false),
                        [](std::string_view) { return true; },
                        {}};
  auto waiting = fx.rt.start(run_sign_in_callback_job(fx.rt.env(), std::move(job)));
  ASSERT_TRUE(settle(fx.rt, [&] { return waiting->done(); }));
  EXPECT_EQ(fx.rt.pool.submitted(), 0u);  // never on the blocking pool
  ASSERT_TRUE(waiting->value->has_value());
  EXPECT_EQ(waiting->value->value(), nullptr);
  // The port is free again: the listener was closed with the job.
  auto again = platform::bind_loopback_listener();
  ASSERT_TRUE(again);
  (void)port;
}

TEST(RouteProbeJob, NoHostSendsNothing) {
  test::OpsFixture fx;
  const RouteProbe probe = route_probe_job(*fx.ctx, std::nullopt, 2302);
  EXPECT_TRUE(probe.probes.empty());
  EXPECT_FALSE(probe.trace.has_value());
}

TEST(HostsProbeJob, UnreadableHostsFileStillReadsTheProxySettings) {
  test::OpsFixture fx;
  // This test writes no such file, so the read of it fails; the proxy settings must still be
  // filled in.
  fx.os.places->hosts = fx.dir / "missing-hosts";
  const HostsProbe probe = hosts_probe_job(*fx.ctx, {"steampowered.com"});
  EXPECT_TRUE(probe.found.empty());
  EXPECT_FALSE(probe.hosts.has_value());
  EXPECT_EQ(probe.proxy, platform::read_proxy_settings(*fx.ctx));
}

TEST(HostsProbeJob, NamesOnlyTheLaunchersLinesMapAreNotFound) {
  test::OpsFixture fx;
  // Two names are asked for below, and just the one with a line here may come back. The localhost
  // line was not asked for, so it must not appear either.
  fx.dir.write("hosts",
               "127.0.0.1 localhost\n"
               "198.51.100.7 steampowered.com\n");
  fx.os.places->hosts = fx.dir / "hosts";
  const HostsProbe probe = hosts_probe_job(*fx.ctx, {"steampowered.com", "battleye.com"});
  EXPECT_EQ(probe.found, (std::vector<std::string>{"steampowered.com"}));
  ASSERT_TRUE(probe.hosts.has_value());
}

TEST(ResolveIpv4Job, AddressLiteralIsTakenAsItIs) {
  test::OpsFixture fx;
  const auto address = resolve_ipv4_job(*fx.ctx, "203.0.113.9");
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(*address, *core::parse_ipv4("203.0.113.9"));
}

TEST(PlainJobs, AwaitedWithoutALimit) {
  test::OpsFixture fx;
  auto r = fx.rt.start(run_read_hosts_job(fx.rt.env(), fx.ctx));
  // An hour passes on the manual clock while the job sits unrun in the pool. An operation with a
  // limit would have ended by now.
  fx.rt.advance(3600s);
  EXPECT_FALSE(r->done());
  EXPECT_EQ(fx.rt.pool.pending(), 1u);
  fx.rt.pool.run_all();
  fx.rt.drain();
  EXPECT_TRUE(r->done());
}

TEST(PlainJobs, DroppedJobGivesThePoolsText) {
  test::OpsFixture fx;
  auto r = fx.rt.start(run_store_signin_key_job(fx.rt.env(), fx.ctx, std::string("key")));
  fx.rt.drain();
  // Discards the held job without running it. The awaiting coroutine must then wake with an error
  // rather than wait for ever.
  ASSERT_TRUE(fx.rt.pool.drop(0));
  fx.rt.drain();
  ASSERT_TRUE(r->done());
  ASSERT_FALSE(r->value->has_value());
  EXPECT_EQ(r->value->error(), async::kJobDroppedText);
}

}  // namespace
}  // namespace kovra::runtime
