#include "tests/support/coordinator_fixture.h"

#include "platform/context/admin_actions.h"
#include "platform/net/http.h"
#include "platform/storage/log.h"
#include "runtime/run/loops.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kovra::test {

namespace {

asio::awaitable<bool> collect_snapshots(runtime::async::WatchReceiver<core::Snapshot> receiver,
                                        std::shared_ptr<std::vector<core::Snapshot>> out) {
  for (;;) {
    const bool changed = co_await receiver.changed();
    if (!changed) {
      co_return true;
    }
    out->push_back(receiver.get());
  }
}

asio::awaitable<bool> run_to_end(std::shared_ptr<runtime::Coordinator> coordinator) {
  auto run = runtime::run_coordinator(std::move(coordinator));
  co_await std::move(run);
  co_return true;
}

// "2026-01-01T00:00:00Z " in front of every line.
constexpr std::size_t kStampLength = 21;

}  // namespace

CoordinatorFixture::CoordinatorFixture() : config(runtime::default_durations()) {
  rt.wall.set_unix_seconds(kStartUnix);
  config.version = "0.1.5";
  config.builtin_servers = "[]\n";
  config.relay_address = std::string(platform::kBattleyeRelayAddress);
  os.places->hosts = dir / "system/hosts";
}

CoordinatorFixture::~CoordinatorFixture() {
  if (coordinator_) {
    // Its lines are written on the log's own thread: every one reaches the file before the
    // temporary folder goes, or a late one would make the log's folder again and keep it there.
    const platform::LogWriter log = coordinator_->context().log();
    coordinator_->cancel.raise();
    rt.drain();
    coordinator_.reset();
    rt.drain();
    log.wait_idle();
  }
}

std::filesystem::path CoordinatorFixture::data_dir() const {
  return dir / "data";
}

void CoordinatorFixture::write(std::string_view relative, std::string_view bytes) const {
  dir.write("data/" + std::string(relative), bytes);
}

void CoordinatorFixture::make_unreadable(std::string_view relative) const {
  std::filesystem::create_directories(data_dir() / relative / "folder");
}

bool CoordinatorFixture::exists(std::string_view relative) const {
  return std::filesystem::exists(data_dir() / relative);
}

void CoordinatorFixture::write_hosts(std::string_view text) const {
  dir.write("system/hosts", text);
}

const TestCa& CoordinatorFixture::ca() {
  if (!ca_) {
    ca_.emplace();
  }
  return *ca_;
}

HttpsFake& CoordinatorFixture::data_host() {
  if (!data_host_) {
    data_host_ = std::make_unique<HttpsFake>(ca());
    config.data_base_url = data_host_->url("/");
    config.catalog_url = data_host_->url("/launcher/kovra/catalog.json");
  }
  return *data_host_;
}

void CoordinatorFixture::use_site(std::string url) {
  config.site_url = std::move(url);
}

std::shared_ptr<runtime::Coordinator> CoordinatorFixture::create() {
  std::filesystem::create_directories(data_dir());
  // The wall clock is the runtime's, which outlives the coordinator and its log writer.
  auto wall = std::shared_ptr<const platform::WallClock>(std::shared_ptr<void>(), &rt.wall);
  // The user's temporary folder of the test's own, for a log that the data folder cannot take.
  std::filesystem::create_directories(dir / "temporary");
  auto log = platform::open_log_writer(data_dir() / "logs", wall, dir / "temporary");
  EXPECT_TRUE(log.has_value());
  platform::HttpClientOptions options;
  if (ca_) {
    options.extra_ca_pem.push_back(ca_->pem());
  }
  options.connect_to = http_connect_to;
  auto context = std::make_shared<const platform::PlatformContext>(
      std::move(*log), data_dir(), platform::build_http_client(options), os.services());
  coordinator_ = runtime::Coordinator::create(std::move(context), config, rt.env());
  seen_->push_back(coordinator_->snapshot_channel.borrow());
  rt.start(collect_snapshots(coordinator_->snapshot_channel.subscribe(), seen_));
  rt.drain();
  return coordinator_;
}

std::shared_ptr<Finished<bool>> CoordinatorFixture::start_run() {
  return rt.start(run_to_end(coordinator_));
}

std::vector<std::string> CoordinatorFixture::log_lines() const {
  coordinator_->context().log().wait_idle();
  std::ifstream in(coordinator_->context().log_file_path());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line.size() >= kStampLength ? line.substr(kStampLength) : line);
  }
  return lines;
}

std::vector<std::string> CoordinatorFixture::new_log_lines() {
  auto lines = log_lines();
  const auto mark = std::min(log_mark_, lines.size());
  log_mark_ = lines.size();
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(mark));
  return lines;
}

bool CoordinatorFixture::logged(std::string_view line) const {
  const auto lines = log_lines();
  return std::ranges::find(lines, line) != lines.end();
}

const std::vector<core::Snapshot>& CoordinatorFixture::snapshots() {
  rt.drain();
  return *seen_;
}

core::Snapshot CoordinatorFixture::last_snapshot() {
  return snapshots().back();
}

}  // namespace kovra::test
