#include "tests/support/fake_machine_services.h"

namespace kovra::test {

int FakeIpHelper::resolve_calls() const {
  std::lock_guard lock(mutex_);
  return resolve_calls_;
}

std::optional<std::vector<platform::AdapterInfo>> FakeIpHelper::adapters() const {
  return adapter_list;
}

std::optional<std::vector<platform::RouteEntry>> FakeIpHelper::routes() const {
  return route_table;
}

std::optional<std::uint32_t> FakeIpHelper::interface_metric(std::uint32_t if_index) const {
  auto found = metrics.find(if_index);
  if (found == metrics.end())
    return std::nullopt;
  return found->second;
}

std::optional<std::uint32_t> FakeIpHelper::best_interface(const core::Ipv4Address& address) const {
  auto found = best.find(address.to_string());
  if (found == best.end())
    return std::nullopt;
  return found->second;
}

std::optional<platform::InterfaceCounters> FakeIpHelper::counters(std::uint32_t if_index) const {
  auto found = interface_counters.find(if_index);
  if (found == interface_counters.end())
    return std::nullopt;
  return found->second;
}

std::optional<std::vector<core::IpAddress>> FakeIpHelper::resolve(std::string_view host) const {
  {
    std::lock_guard lock(mutex_);
    ++resolve_calls_;
  }
  auto found = names.find(std::string(host));
  if (found == names.end())
    return std::nullopt;
  return found->second;
}

class FakeEchoHandle final : public platform::EchoHandle {
 public:
  explicit FakeEchoHandle(const FakeIcmpEcho& owner) : owner_(owner) {}

  std::optional<platform::EchoReply> send(const core::Ipv4Address&, std::uint8_t ttl,
                                          std::string_view payload, std::uint32_t) override {
    {
      std::lock_guard lock(owner_.mutex_);
      owner_.payloads_.emplace_back(payload);
    }
    const int attempt = attempts_[ttl]++;
    if (!owner_.answer)
      return std::nullopt;
    return owner_.answer(ttl, attempt);
  }

 private:
  const FakeIcmpEcho& owner_;
  std::map<std::uint8_t, int> attempts_;
};

std::unique_ptr<platform::EchoHandle> FakeIcmpEcho::open() const {
  if (!available)
    return nullptr;
  return std::make_unique<FakeEchoHandle>(*this);
}

std::vector<std::string> FakeIcmpEcho::payloads() const {
  std::lock_guard lock(mutex_);
  return payloads_;
}

std::optional<std::uint32_t> FakeWlan::signal_quality(std::uint32_t if_index) const {
  auto found = quality.find(if_index);
  if (found == quality.end())
    return std::nullopt;
  return found->second;
}

std::optional<platform::ServiceFacts> FakeServiceControl::query(std::string_view name) const {
  auto found = facts.find(std::string(name));
  if (found == facts.end())
    return std::nullopt;
  return found->second;
}

namespace {

class ScriptCursor final : public platform::EventCursor {
 public:
  explicit ScriptCursor(std::vector<platform::EventStep> steps) : steps_(std::move(steps)) {}
  platform::EventStep next() override {
    if (at_ < steps_.size())
      return steps_[at_++];
    return {platform::EventStep::End{}};
  }

 private:
  std::vector<platform::EventStep> steps_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<std::pair<std::string, std::string>> FakeEventLog::queries() const {
  std::lock_guard lock(mutex_);
  return queries_;
}

std::unique_ptr<platform::EventCursor> FakeEventLog::query(std::string_view channel,
                                                           std::string_view query) const {
  {
    std::lock_guard lock(mutex_);
    queries_.emplace_back(channel, query);
  }
  auto found = channels.find(std::string(channel));
  if (found == channels.end())
    return nullptr;
  if (!arriving)
    return std::make_unique<ScriptCursor>(found->second);
  auto steps = arriving(channel);
  steps.insert(steps.end(), found->second.begin(), found->second.end());
  return std::make_unique<ScriptCursor>(std::move(steps));
}

std::vector<ElevatedCall> FakeElevation::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

platform::ElevatedRun FakeElevation::run(const std::filesystem::path& program,
                                         std::string_view arguments,
                                         const std::filesystem::path& working_dir,
                                         std::uint32_t wait_ms) const {
  ElevatedCall call{program, std::string(arguments), working_dir, wait_ms};
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  if (on_run)
    return on_run(call);
  return {platform::ElevatedRun::Exited{0}};
}

std::optional<std::uint64_t> FakeMachine::disk_free(const std::filesystem::path& path) const {
  auto found = free_space.find(path);
  if (found == free_space.end())
    return std::nullopt;
  return found->second;
}

std::optional<std::string> FakeMachine::environment(std::string_view name) const {
  auto found = env.find(std::string(name));
  if (found == env.end())
    return std::nullopt;
  return found->second;
}

std::optional<std::vector<std::pair<std::string, platform::RegistryValue>>>
FakeRegistryLists::values(platform::RegistryRoot root, std::string_view key) const {
  auto found = keys.find({root, std::string(key)});
  if (found == keys.end())
    return std::nullopt;
  return found->second;
}

std::optional<std::vector<std::string>> FakeRegistryLists::subkeys(platform::RegistryRoot root,
                                                                   std::string_view key) const {
  auto found = children.find({root, std::string(key)});
  if (found == children.end())
    return std::nullopt;
  return found->second;
}

platform::RegistryValue registry_string(std::string_view ascii, std::uint32_t type) {
  platform::RegistryValue value{type, {}};
  for (char c : ascii) {
    value.bytes.push_back(c);
    value.bytes.push_back('\0');
  }
  value.bytes.append(2, '\0');
  return value;
}

}  // namespace kovra::test
